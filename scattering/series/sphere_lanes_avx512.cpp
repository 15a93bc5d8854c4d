// The series of a group of spheres with eight spheres per register (AVX-512F), chosen at run time
// where the processor has it; the steps are in sphere_lane_kernel.hpp.
#include "scattering/series/sphere_lanes.hpp"
#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include "scattering/simd/register_avx512.hpp"

#define CALLVOREL_LANE_TARGET CALLVOREL_AVX512_TARGET
#include "scattering/series/sphere_lane_kernel.hpp"

namespace scattering {

static_assert(sphere_lane_kernel::SphereLaneRegister<Avx512Register>);

extern constinit const SphereLaneKernel kAvx512SeriesKernel =
    sphere_lane_kernel::seriesKernelOf<Avx512Register>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
