// Round-to-nearest with subnormal results and operands kept and every exception masked: the
// arithmetic the results are defined in. The program sets it once for its whole run; the library
// sets it for the lifetime of a scope, whatever the calling thread had set (a directed rounding or
// a flush-to-zero mode left by another library, for one), and then puts back exactly what the
// caller had.
//
// On x86 the arithmetic has two control registers: the SSE control and status register (MXCSR),
// which every binary32 and binary64 operation here uses, and the x87 control word, which long
// double and some library routines use. std::fegetround reads only one of them (the x87 word, on
// glibc x86-64), so both are read and written here directly. The compiler knows nothing of these
// registers and may move arithmetic it can see across the writes: the computation a scope guards
// must lie in functions of other files, reached by calls.
#pragma once

#include <cfenv>
#include <cstdint>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define CALLVOREL_X86_CONTROL 1
#include <immintrin.h>
#endif

namespace scattering {

#if defined(CALLVOREL_X86_CONTROL)
// MXCSR: the caller's sticky exception flags are kept while the computation runs; the rest is set.
inline constexpr unsigned kMxcsrFlags = 0x003Fu;        // bits 0-5: exception flags
inline constexpr unsigned kDenormalsAreZero = 0x0040u;  // DAZ, bit 6: subnormal operands read as 0
inline constexpr unsigned kMxcsrMasks = 0x1F80u;        // bits 7-12: each exception masked
inline constexpr unsigned kMxcsrRounding = 0x6000u;     // bits 13-14: rounding, 00 to nearest
inline constexpr unsigned kFlushToZero = 0x8000u;       // FTZ, bit 15: subnormal results become 0

// The computation's MXCSR with the flags of `csr`: to nearest, no FTZ or DAZ, exceptions masked.
constexpr unsigned ieeeMxcsr(unsigned csr) {
  return (csr & kMxcsrFlags) | kMxcsrMasks;
}

// The x87 control word.
inline constexpr std::uint16_t kX87Masks = 0x003F;      // bits 0-5: each exception masked
inline constexpr std::uint16_t kX87Precision = 0x0300;  // bits 8-9: 11, the 64-bit significand
inline constexpr std::uint16_t kX87Rounding = 0x0C00;   // bits 10-11: rounding, 00 to nearest

// The computation's x87 control word, the other bits of `word` kept: to nearest, the full
// significand, exceptions masked.
constexpr std::uint16_t ieeeX87Control(std::uint16_t word) {
  return static_cast<std::uint16_t>((word & ~(kX87Masks | kX87Precision | kX87Rounding)) |
                                    kX87Masks | kX87Precision);
}

inline std::uint16_t x87Control() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}
inline void setX87Control(std::uint16_t word) {
  asm volatile("fldcw %0" : : "m"(word));
}
#endif

// Sets the arithmetic for the rest of the calling thread's run.
inline void useIeeeArithmetic() {
#if defined(CALLVOREL_X86_CONTROL)
  _mm_setcsr(ieeeMxcsr(_mm_getcsr()));
  setX87Control(ieeeX87Control(x87Control()));
#else
  std::fesetround(FE_TONEAREST);
#endif
}

// Sets the arithmetic for the lifetime of the object, and then puts back the caller's registers
// as they were, bit for bit (MXCSR with its flags, and the x87 control word).
class ScopedIeeeArithmetic {
 public:
  ScopedIeeeArithmetic() {
#if defined(CALLVOREL_X86_CONTROL)
    mxcsr_ = _mm_getcsr();
    _mm_setcsr(ieeeMxcsr(mxcsr_));
    x87_ = x87Control();
    if (ieeeX87Control(x87_) != x87_) setX87Control(ieeeX87Control(x87_));
#else
    rounding_ = std::fegetround();
    if (rounding_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
#endif
  }
  ~ScopedIeeeArithmetic() {
#if defined(CALLVOREL_X86_CONTROL)
    if (ieeeX87Control(x87_) != x87_) setX87Control(x87_);
    _mm_setcsr(mxcsr_);
#else
    if (rounding_ != FE_TONEAREST) std::fesetround(rounding_);
#endif
  }
  ScopedIeeeArithmetic(const ScopedIeeeArithmetic&) = delete;
  ScopedIeeeArithmetic& operator=(const ScopedIeeeArithmetic&) = delete;

 private:
#if defined(CALLVOREL_X86_CONTROL)
  unsigned mxcsr_;     // the caller's MXCSR
  std::uint16_t x87_;  // the caller's x87 control word
#else
  int rounding_;
#endif
};

}  // namespace scattering
