// The sweeps of the matrix expansion with the registers of AVX-512F, chosen at run time where the
// processor has them; the same bits as the scalar sweeps.
#include "scattering/consumers/expansion_sweeps.hpp"
#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include "scattering/simd/register_avx512.hpp"

#define CALLVOREL_EXPANSION_TARGET CALLVOREL_AVX512_TARGET
#include "scattering/consumers/expansion_kernel.hpp"

namespace scattering {

extern const ExpansionSweeps kAvx512ExpansionSweeps;
constinit const ExpansionSweeps kAvx512ExpansionSweeps =
    expansion_kernel::sweepsOf<Avx512Register>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
