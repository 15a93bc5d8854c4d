// The decimal digits of a binary32 or binary64 value, rounded half up on the magnitude at a
// given position: the first step of every numeric field.
#pragma once

#include <array>
#include <cstdint>

namespace textio {

// Significant: n digits in all (E fields). Fraction: n digits after the decimal point (F fields).
enum class DigitMode { Significant, Fraction };

inline constexpr int kDigitCount = 20;       // digits kept in a digit string
inline constexpr int kFloatTruncated = 8;    // digits computed from a binary32 value
inline constexpr int kDoubleTruncated = 17;  // digits computed from a binary64 value

// The magnitude is about 0.d1 d2 d3 ... x 10^exponent. Infinity and NaN carry no digits.
struct DigitString {
  enum class Kind : std::uint8_t { Finite, Infinity, NaN };
  Kind kind = Kind::Finite;
  std::array<std::uint8_t, kDigitCount> digits{};  // digits[0] is d1; each 0..9
  int exponent = 0;                                // X

  // Digit i counted from 1; 0 outside 1..kDigitCount.
  int digit(int i) const { return i >= 1 && i <= kDigitCount ? digits[i - 1] : 0; }
};

DigitString decimalDigits(float x, int n, DigitMode mode);
DigitString decimalDigits(double x, int n, DigitMode mode);

}  // namespace textio
