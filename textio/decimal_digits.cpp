// Decimal digits of binary32 and binary64 values: scaling into [1, 10) by a power of ten, exact
// digit extraction, and rounding half up on the magnitude at one position.
#include "textio/decimal_digits.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "textio/powers_of_ten.hpp"

namespace textio {
namespace {

// log10 2 as a fraction of 2^16: (b * kLog10TwoNumerator) >> kLog10TwoShift estimates
// floor(b * log10 2) for a binary exponent b.
constexpr std::int32_t kLog10TwoNumerator = 19728;
constexpr int kLog10TwoShift = 16;

// Layout of a binary64 value.
constexpr int kBinary64FractionBits = 52;
constexpr int kBinary64ExponentBias = 1023;
constexpr std::uint64_t kBinary64ExponentMask = 0x7FF;
constexpr std::uint64_t kBinary64FractionMask = (std::uint64_t{1} << kBinary64FractionBits) - 1;

// The scaled value v (below 16) is held as an unsigned fixed-point number with this many
// fraction bits, so that 10 x (v - digit) stays below 2^64 and every step is exact.
constexpr int kFixedFractionBits = 60;
constexpr std::uint64_t kFixedFractionMask = (std::uint64_t{1} << kFixedFractionBits) - 1;

constexpr int kRoundUpDigit = 5;  // a rounding digit from 5 to 9 carries

// The raw binary exponent field of a binary64 value.
int exponentField(double y) {
  return static_cast<int>((std::bit_cast<std::uint64_t>(y) >> kBinary64FractionBits) &
                          kBinary64ExponentMask);
}

// v (positive, normal, at least 2^-8 and below 16) as a fixed-point number with
// kFixedFractionBits fraction bits; exact, since v has no bits below 2^-60.
std::uint64_t toFixedPoint(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t significand =
      (bits & kBinary64FractionMask) | (std::uint64_t{1} << kBinary64FractionBits);
  const int shift =
      exponentField(v) - kBinary64ExponentBias + (kFixedFractionBits - kBinary64FractionBits);
  return shift >= 0 ? significand << shift : significand >> -shift;
}

// y scaled into [1, 10) by a power of ten: y = v x 10^(X - 1).
struct ScaledValue {
  double v;
  int exponent;  // X
};

// Scale to [1, 10): divides (or multiplies) the positive normal binary64 y by the power of ten
// that floor(b log10 2) estimates for its binary exponent b, then corrects the estimate by one
// step of ten where it was off.
ScaledValue scaleToOneDigit(double y) {
  const int b = exponentField(y) - kBinary64ExponentBias;  // 2^b <= y < 2^(b+1)
  const int t = (b * kLog10TwoNumerator) >> kLog10TwoShift;
  double v = y;
  if (t > 0) {
    v = y / powerOfTen(static_cast<std::uint32_t>(t));
  } else if (t < 0) {
    v = y * powerOfTen(static_cast<std::uint32_t>(-t));
  }
  int exponent = t + 1;
  if (v >= 10.0) {
    v = v / 10.0;
    ++exponent;
  } else if (v < 1.0) {
    // For binary64 exponents far below zero the estimate of floor(b log10 2) can be one too high
    // (never for binary32): bring v up to one digit before the point.
    v = v * 10.0;
    --exponent;
  }
  return {v, exponent};
}

// Digits by truncation: the first `count` decimal digits of v (in [1, 10)), exactly, into s,
// whose later digits stay zero.
void truncatedDigits(double v, int count, DigitString& s) {
  std::uint64_t fixed = toFixedPoint(v);
  for (int i = 0; i < count; ++i) {
    s.digits[i] = static_cast<std::uint8_t>(fixed >> kFixedFractionBits);
    fixed = (fixed & kFixedFractionMask) * 10;
  }
}

// The digits of the positive normal binary64 y: scaled to [1, 10), then `count` digits taken.
void scaledDigits(double y, int count, DigitString& s) {
  const ScaledValue scaled = scaleToOneDigit(y);
  s.exponent = scaled.exponent;
  truncatedDigits(scaled.v, count, s);
}

// Round half up at the mode's position: the rounding position p for the mode, lowered to
// `truncated`; the digit at p decides whether 1 is added at p - 1, carrying through nines.
// Returns the position used, or 0 when nothing is rounded.
int roundDigits(DigitString& s, int n, DigitMode mode, int truncated) {
  int p = mode == DigitMode::Significant ? n + 1 : n + 1 + s.exponent;
  if (p <= 0) return 0;  // the value lies below half a unit of the last place shown
  if (p > truncated) p = truncated;
  if (s.digits[p - 1] < kRoundUpDigit) return p;
  s.digits[p - 1] = 0;
  int i = p - 2;  // index of digit p - 1
  while (i >= 0 && s.digits[i] == 9) {
    s.digits[i] = 0;
    --i;
  }
  if (i >= 0) {
    ++s.digits[i];
  } else {
    s.digits[0] = 1;  // the carry went past the first digit
    ++s.exponent;
  }
  return p;
}

DigitString::Kind specialKind(double x) {
  return std::isnan(x) ? DigitString::Kind::NaN : DigitString::Kind::Infinity;
}

}  // namespace

// Both overloads build the one DigitString they return in place (every return names s), so that
// its digits are not copied once more on the way out.
DigitString decimalDigits(float x, int n, DigitMode mode) {
  DigitString s;
  if (!std::isfinite(x)) {
    s.kind = specialKind(x);
    return s;
  }
  const double y = std::fabs(static_cast<double>(x));  // exact widening; normal in binary64
  if (y == 0.0) return s;
  scaledDigits(y, kFloatTruncated, s);
  roundDigits(s, n, mode, kFloatTruncated);
  return s;
}

DigitString decimalDigits(double x, int n, DigitMode mode) {
  DigitString s;
  if (!std::isfinite(x)) {
    s.kind = specialKind(x);
    return s;
  }
  const double y = std::fabs(x);
  if (exponentField(y) == 0) return s;  // zero or subnormal: all digits zero
  scaledDigits(y, kDoubleTruncated, s);
  // Rounded at the last digit computed: that digit shows as zero, whether it carried or not.
  if (roundDigits(s, n, mode, kDoubleTruncated) == kDoubleTruncated) {
    s.digits[kDoubleTruncated - 1] = 0;
  }
  return s;
}

}  // namespace textio
