// Round-to-nearest with subnormal results kept, for the lifetime of a scope: the arithmetic the
// results are defined in, whatever the calling thread had set (a flush-to-zero mode left by
// another library, for one). Only what was changed is put back.
#pragma once

#include <cfenv>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace scattering {

class ScopedIeeeArithmetic {
 public:
  ScopedIeeeArithmetic() : rounding_(std::fegetround()) {
    if (rounding_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
#if defined(__SSE__)
    flush_ = _mm_getcsr() & kFlushBits;
    if (flush_ != 0) _mm_setcsr(_mm_getcsr() & ~kFlushBits);
#endif
  }
  ~ScopedIeeeArithmetic() {
    if (rounding_ != FE_TONEAREST) std::fesetround(rounding_);
#if defined(__SSE__)
    if (flush_ != 0) _mm_setcsr(_mm_getcsr() | flush_);
#endif
  }
  ScopedIeeeArithmetic(const ScopedIeeeArithmetic&) = delete;
  ScopedIeeeArithmetic& operator=(const ScopedIeeeArithmetic&) = delete;

 private:
  int rounding_;
#if defined(__SSE__)
  // Flush to zero (bit 15) and denormals are zero (bit 6) of the SSE control register.
  static constexpr unsigned kFlushBits = 0x8000u | 0x0040u;
  unsigned flush_ = 0;
#endif
};

}  // namespace scattering
