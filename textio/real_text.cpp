// The text of a real value in one pass: its sign, decimal mantissa and exponent, and whether it
// may stand in numeric input; then its value in binary64 from the mantissa and powers of ten.
#include "textio/real_text.hpp"

#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>

#include "textio/character_classes.hpp"
#include "textio/integer_text.hpp"
#include "textio/powers_of_ten.hpp"

namespace textio {
namespace {

// Bits of a binary64 significand, the hidden bit included.
constexpr int kSignificandBits = 53;
// Decimal exponents below this are brought up to it by a first division, so that the second
// division by 10^307 stays within the binary64 range.
constexpr std::int64_t kLowestDirectExponent = -307;
// Every power of ten from 10^309 on overflows binary64 to infinity, so larger powers are the same.
constexpr std::int64_t kPowerCap = 400;
// A NaN with every fraction bit set (sign bit clear).
constexpr std::uint64_t kAllOnesNaN = 0x7FFF'FFFF'FFFF'FFFFull;
constexpr std::uint64_t kSignBit = 0x8000'0000'0000'0000ull;

bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
bool startsInfinity(char c) {
  return c == 'I' || c == 'i';
}
bool startsNaN(char c) {
  return c == 'N' || c == 'n';
}

// Whether M = 10 * M + digit still fits in 64 bits.
bool digitFits(std::uint64_t mantissa, int digit) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return mantissa <= (kMax - static_cast<std::uint64_t>(digit)) / 10u;
}

// The decimal mantissa: M holds the leading significant digits that fit in 64 bits, and the
// value of the digits is M x 10^adjustment.
struct Mantissa {
  std::uint64_t digits = 0;     // M
  std::int64_t adjustment = 0;  // decimal exponent of M's last digit
  bool full = false;            // a digit did not fit; later digits are not taken
};

// Takes one more digit into M, if M is not full yet; reports whether it was taken.
bool takeDigit(Mantissa& m, int digit) {
  if (m.full) return false;
  if (!digitFits(m.digits, digit)) {
    m.full = true;
    return false;
  }
  m.digits = m.digits * 10u + static_cast<std::uint64_t>(digit);
  return true;
}

// Scans digits with at most one point from text[i] on and leaves i at the first other character.
Mantissa scanMantissa(std::string_view text, std::size_t& i) {
  Mantissa m;
  bool afterPoint = false;
  std::int64_t pendingZeros = 0;  // zeros after the point not yet taken
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
      continue;
    }
    if (!isDigit(c)) break;
    const int digit = digitValue(c);
    if (!afterPoint) {
      // A digit before the point that does not fit still counts for the magnitude.
      if (!takeDigit(m, digit)) ++m.adjustment;
      continue;
    }
    // After the point, zeros wait until a non-zero digit shows they are not trailing zeros.
    if (digit == 0) {
      ++pendingZeros;
      continue;
    }
    // The zeros before it are taken first, as far as they fit.
    while (pendingZeros > 0 && takeDigit(m, 0)) {
      --pendingZeros;
      --m.adjustment;
    }
    if (takeDigit(m, digit)) --m.adjustment;
  }
  return m;
}

// M as binary64 from its leading 53 bits; the bits below them are cut off, not rounded.
double truncatedToBinary64(std::uint64_t mantissa) {
  const int width = std::bit_width(mantissa);
  if (width > kSignificandBits) {
    const int dropped = width - kSignificandBits;
    mantissa = (mantissa >> dropped) << dropped;
  }
  return static_cast<double>(mantissa);  // exact: at most 53 significant bits
}

// 10^m for m >= 1, as the binary powering forms it.
double powerOf(std::int64_t m) {
  return powerOfTen(static_cast<std::uint32_t>(m < kPowerCap ? m : kPowerCap));
}

double withSign(double magnitude, bool negative) {
  return negative ? -magnitude : magnitude;
}

// What the pass over a real's text finds.
struct RealTextParts {
  bool valid = true;  // the text may stand in numeric input
  bool negative = false;
  enum class Kind : std::uint8_t { Number, Infinity, NaN } kind = Kind::Number;
  Mantissa mantissa;
  std::int32_t exponent = 0;  // the exponent as written; 0 when there is none
};

// Takes a real's text apart in one pass: an optional sign, then "I" or "N" for the special values
// (the rest is not looked at), or a mantissa of digits with at most one point, then an optional
// exponent letter, an optional sign and digits (a sign alone also starts the exponent). After a
// letter and its digits, numeric input allows a sign and digits once more; they do not count for
// the value. Anything else makes the text invalid; the number before it still has its value.
RealTextParts scanRealText(std::string_view text) {
  RealTextParts parts;
  std::size_t i = 0;
  // Blanks before the number count for nothing in its value, but have no place in numeric input.
  for (; i < text.size() && isBlankOrTab(text[i]); ++i)
    parts.valid = false;
  if (i < text.size() && isSign(text[i])) {
    parts.negative = text[i] == '-';
    ++i;
  }
  if (i < text.size() && startsInfinity(text[i])) {
    parts.kind = RealTextParts::Kind::Infinity;
    return parts;
  }
  if (i < text.size() && startsNaN(text[i])) {
    parts.kind = RealTextParts::Kind::NaN;
    return parts;
  }

  parts.mantissa = scanMantissa(text, i);
  const bool letter = i < text.size() && isExponentLetter(text[i]);
  if (letter) ++i;
  const bool exponentSign = i < text.size() && isSign(text[i]);
  parts.exponent = scanWrappedInteger(text, i);
  // A sign and digits after a letter and its digits do not count for the value.
  if (letter && !exponentSign && i < text.size() && isSign(text[i])) {
    ++i;
    while (i < text.size() && isDigit(text[i]))
      ++i;
  }
  if (i != text.size()) parts.valid = false;
  return parts;
}

// M x 10^(exponent + adjustment) in binary64, each power of ten formed and applied as a rounded
// binary64 operation; M is cut to 53 bits first.
double decimalToBinary64(const Mantissa& m, std::int32_t exponent) {
  // A zero mantissa is zero at any exponent (and not 0 x infinity for texts like 0e400).
  if (m.digits == 0) return 0.0;

  double value = truncatedToBinary64(m.digits);
  std::int64_t n = static_cast<std::int64_t>(exponent) + m.adjustment;  // decimal exponent
  if (n < kLowestDirectExponent) {
    value = value / powerOf(kLowestDirectExponent - n);
    n = kLowestDirectExponent;
  }
  if (n > 0) {
    value = value * powerOf(n);
  } else if (n < 0) {
    value = value / powerOf(-n);
  }
  return value;
}

}  // namespace

RealText parseRealText(std::string_view text) {
  const RealTextParts parts = scanRealText(text);
  switch (parts.kind) {
    case RealTextParts::Kind::Infinity:
      return {parts.valid, withSign(std::numeric_limits<double>::infinity(), parts.negative)};
    case RealTextParts::Kind::NaN:
      return {parts.valid, std::bit_cast<double>(kAllOnesNaN | (parts.negative ? kSignBit : 0u))};
    case RealTextParts::Kind::Number:
      break;
  }
  return {parts.valid, withSign(decimalToBinary64(parts.mantissa, parts.exponent), parts.negative)};
}

}  // namespace textio
