// The lane sweep with two angles per register (SSE2, part of every x86-64 processor). Only
// multiplications, additions, subtractions and divisions, each rounded on its own; the steps
// themselves are in angle_lane_kernel.hpp.
#include "scattering/consumers/angle_lanes.hpp"
#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include <immintrin.h>

#define CALLVOREL_LANE_TARGET
#include "scattering/consumers/angle_lane_kernel.hpp"

namespace scattering {
namespace {

struct Sse2Register {
  using Reg = __m128d;
  using Mask = __m128d;  // all bits set in a lane where the comparison holds
  static constexpr std::int32_t kLanes = 2;
  static Reg load(const double* p) { return _mm_load_pd(p); }
  static void store(double* p, Reg v) { _mm_store_pd(p, v); }
  static constexpr std::int32_t kTermCopies = kLanes;
  static Reg loadTerm(const double* p) { return _mm_load_pd(p); }
  static Reg mul(Reg a, Reg b) { return _mm_mul_pd(a, b); }
  static Reg add(Reg a, Reg b) { return _mm_add_pd(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm_sub_pd(a, b); }
  static Reg div(Reg a, Reg b) { return _mm_div_pd(a, b); }
  static Reg broadcast(double v) { return _mm_set1_pd(v); }
  static Mask greater(Reg a, Reg b) { return _mm_cmpgt_pd(a, b); }
  // ifTrue where the mask holds, else ifFalse, bit for bit.
  static Reg select(Mask m, Reg ifTrue, Reg ifFalse) {
    return _mm_or_pd(_mm_and_pd(m, ifTrue), _mm_andnot_pd(m, ifFalse));
  }
};
static_assert(angle_lane_kernel::AccurateAngleRegister<Sse2Register>);

}  // namespace

extern constinit const AngleLaneKernel kSse2Kernel = angle_lane_kernel::kernelOf<Sse2Register>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
