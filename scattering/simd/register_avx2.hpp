// A register of four doubles (AVX2) with the operations the lane kernels use, each a single
// instruction rounded on its own (never a fused multiply-add). Every member carries the AVX2
// target attribute, so that nothing here is reached on a processor without it.
#pragma once

#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include <immintrin.h>

#include <cstdint>

#define CALLVOREL_AVX2_TARGET __attribute__((target("avx2")))

namespace scattering {

struct Avx2Register {
  using Reg = __m256d;
  using Mask = __m256d;  // all bits set in a lane where the comparison holds
  static constexpr std::int32_t kLanes = 4;
  CALLVOREL_AVX2_TARGET static Reg load(const double* p) { return _mm256_load_pd(p); }
  CALLVOREL_AVX2_TARGET static void store(double* p, Reg v) { _mm256_store_pd(p, v); }
  // Term values kept once per lane, loaded as a whole register.
  static constexpr std::int32_t kTermCopies = kLanes;
  CALLVOREL_AVX2_TARGET static Reg loadTerm(const double* p) { return _mm256_load_pd(p); }
  CALLVOREL_AVX2_TARGET static Reg broadcast(double v) { return _mm256_set1_pd(v); }
  CALLVOREL_AVX2_TARGET static Reg mul(Reg a, Reg b) { return _mm256_mul_pd(a, b); }
  CALLVOREL_AVX2_TARGET static Reg add(Reg a, Reg b) { return _mm256_add_pd(a, b); }
  CALLVOREL_AVX2_TARGET static Reg sub(Reg a, Reg b) { return _mm256_sub_pd(a, b); }
  CALLVOREL_AVX2_TARGET static Reg div(Reg a, Reg b) { return _mm256_div_pd(a, b); }
  CALLVOREL_AVX2_TARGET static Reg sqrt(Reg a) { return _mm256_sqrt_pd(a); }
  CALLVOREL_AVX2_TARGET static Reg abs(Reg a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  // The sign flipped, as unary minus does (zeros and NaN included).
  CALLVOREL_AVX2_TARGET static Reg negate(Reg a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
  // The value rounded to binary32 (in the rounding mode, to nearest) and widened back.
  CALLVOREL_AVX2_TARGET static Reg toBinary32(Reg a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
  // Comparisons as C++ writes them: false where an operand is NaN.
  CALLVOREL_AVX2_TARGET static Mask greater(Reg a, Reg b) {
    return _mm256_cmp_pd(a, b, _CMP_GT_OQ);
  }
  CALLVOREL_AVX2_TARGET static Mask lessEqual(Reg a, Reg b) {
    return _mm256_cmp_pd(a, b, _CMP_LE_OQ);
  }
  CALLVOREL_AVX2_TARGET static Mask equal(Reg a, Reg b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  CALLVOREL_AVX2_TARGET static Mask both(Mask a, Mask b) { return _mm256_and_pd(a, b); }
  // ifTrue where the mask holds, else ifFalse.
  CALLVOREL_AVX2_TARGET static Reg select(Mask m, Reg ifTrue, Reg ifFalse) {
    return _mm256_blendv_pd(ifFalse, ifTrue, m);
  }
};

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
