// A register of two doubles (SSE2, part of every x86-64 processor) with the operations the lane
// kernels use, each a single instruction rounded on its own (never a fused multiply-add).
#pragma once

#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include <immintrin.h>

#include <cstdint>

namespace scattering {

struct Sse2SphereRegister {
  using Reg = __m128d;
  using Mask = __m128d;  // all bits set in a lane where the comparison holds
  static constexpr std::int32_t kLanes = 2;
  static Reg load(const double* p) { return _mm_load_pd(p); }
  static void store(double* p, Reg v) { _mm_store_pd(p, v); }
  static Reg broadcast(double v) { return _mm_set1_pd(v); }
  static Reg mul(Reg a, Reg b) { return _mm_mul_pd(a, b); }
  static Reg add(Reg a, Reg b) { return _mm_add_pd(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm_sub_pd(a, b); }
  static Reg div(Reg a, Reg b) { return _mm_div_pd(a, b); }
  static Reg sqrt(Reg a) { return _mm_sqrt_pd(a); }
  static Reg abs(Reg a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
  // The sign flipped, as unary minus does (zeros and NaN included).
  static Reg negate(Reg a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
  // The value rounded to binary32 (in the rounding mode, to nearest) and widened back.
  static Reg toBinary32(Reg a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a)); }
  // Comparisons as C++ writes them: false where an operand is NaN.
  static Mask greater(Reg a, Reg b) { return _mm_cmpgt_pd(a, b); }
  static Mask lessEqual(Reg a, Reg b) { return _mm_cmple_pd(a, b); }
  static Mask equal(Reg a, Reg b) { return _mm_cmpeq_pd(a, b); }
  static Mask both(Mask a, Mask b) { return _mm_and_pd(a, b); }
  // ifTrue where the mask holds, else ifFalse (SSE2 has no blend: by the mask's bits).
  static Reg select(Mask m, Reg ifTrue, Reg ifFalse) {
    return _mm_or_pd(_mm_and_pd(m, ifTrue), _mm_andnot_pd(m, ifFalse));
  }
};

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
