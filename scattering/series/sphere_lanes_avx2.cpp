// The series of a group of spheres with four spheres per register (AVX2), chosen at run time where
// the processor has it; the steps are in sphere_lane_kernel.hpp.
#include "scattering/series/sphere_lanes.hpp"
#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include "scattering/simd/register_avx2.hpp"

#define CALLVOREL_LANE_TARGET CALLVOREL_AVX2_TARGET
#include "scattering/series/sphere_lane_kernel.hpp"

namespace scattering {

static_assert(sphere_lane_kernel::SphereLaneRegister<Avx2Register>);

extern constinit const SphereLaneKernel kAvx2SeriesKernel =
    sphere_lane_kernel::seriesKernelOf<Avx2Register>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
