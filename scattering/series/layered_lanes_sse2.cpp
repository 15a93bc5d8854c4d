// The recurrences of layered spheres with two spheres (or arguments) per register (SSE2, part of
// every x86-64 processor); the steps are in layered_lane_kernel.hpp.
#include "scattering/series/layered_lanes.hpp"
#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include "scattering/simd/register_sse2.hpp"

#define CALLVOREL_LANE_TARGET
#include "scattering/series/layered_lane_kernel.hpp"

namespace scattering {

extern constinit const LayeredLaneKernel kSse2LayeredKernel =
    layered_lane_kernel::layeredKernelOf<Sse2SphereRegister>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
