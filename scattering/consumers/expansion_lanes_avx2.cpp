// The sweeps of the matrix expansion with the registers of AVX2, chosen at run time where the
// processor has them; the same bits as the scalar sweeps.
#include "scattering/consumers/expansion_sweeps.hpp"
#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include "scattering/simd/register_avx2.hpp"

#define CALLVOREL_EXPANSION_TARGET CALLVOREL_AVX2_TARGET
#include "scattering/consumers/expansion_kernel.hpp"

namespace scattering {

extern const ExpansionSweeps kAvx2ExpansionSweeps;
constinit const ExpansionSweeps kAvx2ExpansionSweeps = expansion_kernel::sweepsOf<Avx2Register>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
