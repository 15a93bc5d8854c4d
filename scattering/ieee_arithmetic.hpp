// Round-to-nearest with subnormal results and operands kept: the arithmetic the results are
// defined in. The program sets it once for its whole run; the library sets it for the lifetime of
// a scope, whatever the calling thread had set (a flush-to-zero mode left by another library, for
// one), and puts back only what it changed.
#pragma once

#include <cfenv>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace scattering {

#if defined(__SSE__)
// Bits of the SSE control register (MXCSR) that give up subnormals.
inline constexpr unsigned kFlushToZero = 0x8000u;       // FTZ, bit 15: subnormal results become 0
inline constexpr unsigned kDenormalsAreZero = 0x0040u;  // DAZ, bit 6: subnormal operands read as 0
inline constexpr unsigned kFlushBits = kFlushToZero | kDenormalsAreZero;
#endif

// Sets the arithmetic for the rest of the calling thread's run.
inline void useIeeeArithmetic() {
  std::fesetround(FE_TONEAREST);
#if defined(__SSE__)
  _mm_setcsr(_mm_getcsr() & ~kFlushBits);
#endif
}

// Sets the arithmetic for the lifetime of the object and then puts back what it changed.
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
  unsigned flush_ = 0;  // the flush bits that were set, and are set again at the end
#endif
};

}  // namespace scattering
