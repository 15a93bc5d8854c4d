// A register of eight doubles (AVX-512F) with the operations the lane kernels use, each a single
// instruction rounded on its own (never a fused multiply-add). Every member carries the AVX-512F
// target attribute, so that nothing here is reached on a processor without it.
#pragma once

#include "scattering/simd/simd_targets.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include <immintrin.h>

#include <cstdint>

#define CALLVOREL_AVX512_TARGET __attribute__((target("avx512f")))

namespace scattering {

struct Avx512Register {
  using Reg = __m512d;
  using Mask = __mmask8;  // one bit per lane, set where the comparison holds
  static constexpr std::int32_t kLanes = 8;
  CALLVOREL_AVX512_TARGET static Reg load(const double* p) { return _mm512_load_pd(p); }
  CALLVOREL_AVX512_TARGET static void store(double* p, Reg v) { _mm512_store_pd(p, v); }
  // One copy of each term value, broadcast to the eight lanes as it is read.
  static constexpr std::int32_t kTermCopies = 1;
  CALLVOREL_AVX512_TARGET static Reg loadTerm(const double* p) { return _mm512_set1_pd(*p); }
  CALLVOREL_AVX512_TARGET static Reg broadcast(double v) { return _mm512_set1_pd(v); }
  CALLVOREL_AVX512_TARGET static Reg mul(Reg a, Reg b) { return _mm512_mul_pd(a, b); }
  CALLVOREL_AVX512_TARGET static Reg add(Reg a, Reg b) { return _mm512_add_pd(a, b); }
  CALLVOREL_AVX512_TARGET static Reg sub(Reg a, Reg b) { return _mm512_sub_pd(a, b); }
  CALLVOREL_AVX512_TARGET static Reg div(Reg a, Reg b) { return _mm512_div_pd(a, b); }
  // sqrt and the conversions in their zero-masked form with every lane on: the same instructions,
  // without the undefined source operand of the plain form (which GCC 12 reports as used
  // uninitialised).
  static constexpr __mmask8 kAllLanes = 0xFF;
  CALLVOREL_AVX512_TARGET static Reg sqrt(Reg a) { return _mm512_maskz_sqrt_pd(kAllLanes, a); }
  CALLVOREL_AVX512_TARGET static Reg abs(Reg a) { return _mm512_abs_pd(a); }
  // The sign flipped, as unary minus does (zeros and NaN included); an integer operation, as
  // AVX-512F has no floating-point one.
  CALLVOREL_AVX512_TARGET static Reg negate(Reg a) {
    const __m512i sign = _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ull));
    return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), sign));
  }
  // The value rounded to binary32 (in the rounding mode, to nearest) and widened back.
  CALLVOREL_AVX512_TARGET static Reg toBinary32(Reg a) {
    return _mm512_maskz_cvtps_pd(kAllLanes, _mm512_maskz_cvtpd_ps(kAllLanes, a));
  }
  // Comparisons as C++ writes them: false where an operand is NaN.
  CALLVOREL_AVX512_TARGET static Mask greater(Reg a, Reg b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ);
  }
  CALLVOREL_AVX512_TARGET static Mask lessEqual(Reg a, Reg b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ);
  }
  CALLVOREL_AVX512_TARGET static Mask equal(Reg a, Reg b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ);
  }
  CALLVOREL_AVX512_TARGET static Mask both(Mask a, Mask b) { return static_cast<Mask>(a & b); }
  // ifTrue where the mask holds, else ifFalse.
  CALLVOREL_AVX512_TARGET static Reg select(Mask m, Reg ifTrue, Reg ifFalse) {
    return _mm512_mask_blend_pd(m, ifFalse, ifTrue);
  }
};

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
