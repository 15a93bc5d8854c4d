// The lane sweep with eight angles per register (AVX-512F), chosen at run time where the processor
// has it. Only multiplications, additions, subtractions and divisions, each rounded on its own (no
// fused multiply-add); the steps themselves are in angle_lane_kernel.hpp.
#include "scattering/consumers/angle_lanes.hpp"
#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include "scattering/simd/register_avx512.hpp"

#define CALLVOREL_LANE_TARGET CALLVOREL_AVX512_TARGET
#include "scattering/consumers/angle_lane_kernel.hpp"

namespace scattering {

static_assert(angle_lane_kernel::AccurateAngleRegister<Avx512Register>);

extern constinit const AngleLaneKernel kAvx512Kernel =
    angle_lane_kernel::kernelOf<Avx512Register>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
