// The recurrences of layered spheres with eight spheres (or arguments) per register (AVX-512F),
// chosen at run time where the processor has it; the steps are in layered_lane_kernel.hpp.
#include "scattering/series/layered_lanes.hpp"
#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include "scattering/simd/register_avx512.hpp"

#define CALLVOREL_LANE_TARGET CALLVOREL_AVX512_TARGET
#include "scattering/series/layered_lane_kernel.hpp"

namespace scattering {

extern constinit const LayeredLaneKernel kAvx512LayeredKernel =
    layered_lane_kernel::layeredKernelOf<Avx512Register>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
