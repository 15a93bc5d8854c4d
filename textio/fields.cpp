// E and F editing: the characters of one numeric field from the value's decimal digits.
#include "textio/fields.hpp"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "textio/decimal_digits.hpp"

namespace textio {
namespace {

constexpr char kOverflowFill = '*';  // fills a field that cannot hold its value
constexpr std::string_view kInfinityText = "INF";
constexpr std::string_view kNaNText = "NaN";
constexpr int kLargestTwoDigitExponent = 99;
constexpr int kLargestThreeDigitExponent = 999;

std::string asterisks(int w) {
  return std::string(w > 0 ? static_cast<std::size_t>(w) : 0, kOverflowFill);
}

std::string blanks(int count) {
  return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ' ');
}

// Appends digits first..last of s (counted from 1; beyond the string they read as 0).
void appendDigits(std::string& out, const DigitString& s, int first, int last) {
  for (int i = first; i <= last; ++i)
    out += static_cast<char>('0' + s.digit(i));
}

// "INF" or "NaN" right-aligned in w, with "-" just before the letters when the sign bit is set.
std::string specialField(const DigitString& s, bool signBit, int w) {
  const std::string_view letters = s.kind == DigitString::Kind::NaN ? kNaNText : kInfinityText;
  const int needed = static_cast<int>(letters.size()) + (signBit ? 1 : 0);
  if (w < needed) return asterisks(w);
  std::string field = blanks(w - needed);
  if (signBit) field += '-';
  field += letters;
  return field;
}

// The exponent part of an E field for the shown exponent ex with e exponent digits; false when
// it cannot be written in e digits.
bool exponentPart(int ex, int e, std::string& out) {
  const int magnitude = std::abs(ex);
  bool letter = true;
  int digitCount = e;
  if (magnitude <= kLargestTwoDigitExponent) {
    if (e == 1 && magnitude >= 10) return false;
  } else if (magnitude <= kLargestThreeDigitExponent) {
    if (e == 1) return false;
    if (e == 2) {  // the sign takes the letter's place, three digits follow
      letter = false;
      digitCount = 3;
    }
  } else if (e < 4) {
    return false;
  }
  const std::string digits = std::to_string(magnitude);
  if (static_cast<int>(digits.size()) > digitCount) return false;
  out.clear();
  if (letter) out += 'E';
  out += ex < 0 ? '-' : '+';
  out += std::string(static_cast<std::size_t>(digitCount) - digits.size(), '0');
  out += digits;
  return true;
}

template <typename Real>
std::string editEField(Real x, int w, int d, int e, int k) {
  if (w < 0 || d < 0 || e < 1 || k < 0) return asterisks(w);
  const bool zero = x == 0;
  const bool signBit = std::signbit(x);
  const int kShown = zero ? 0 : k;  // k': digits before the point
  const DigitString s = decimalDigits(x, kShown + d, DigitMode::Significant);
  if (s.kind != DigitString::Kind::Finite) return specialField(s, signBit, w);

  const bool negative = signBit && !zero;  // no minus sign is ever shown for zero
  const int width = negative ? w - 1 : w;  // w': the columns left for the value
  const int room = width - e - d - 3;      // r: columns before the mantissa
  if (room < 0 || (room == 0 && kShown >= 1)) return asterisks(w);
  std::string exponent;
  if (!exponentPart(s.exponent - kShown, e, exponent)) return asterisks(w);

  std::string field = blanks(room - 1);  // room > 0 also leaves space for a leading zero
  if (negative) field += '-';
  if (kShown == 0) {
    field += room > 0 ? "0." : ".";
    appendDigits(field, s, 1, d);
  } else {
    const int after = d - kShown + 1;  // digits after the point
    if (after < 0) return asterisks(w);
    appendDigits(field, s, 1, kShown);
    field += '.';
    appendDigits(field, s, kShown + 1, kShown + after);
  }
  field += exponent;
  return field;
}

template <typename Real>
std::string editFField(Real x, int w, int d, int k) {
  if (w < 0 || d < 0) return asterisks(w);
  const bool zero = x == 0;
  const bool signBit = std::signbit(x);
  const DigitString s = decimalDigits(x, d + k, DigitMode::Fraction);
  if (s.kind != DigitString::Kind::Finite) return specialField(s, signBit, w);

  const bool negative = signBit && !zero;
  const int width = negative ? w - 1 : w;                   // w'
  const int room = width - d - 1;                           // r: columns left of the point
  const int exponent = zero ? s.exponent : s.exponent + k;  // X: digits before the point

  std::string field;
  if (exponent > 0) {  // an integer part
    if (room - exponent < 0) return asterisks(w);
    field = blanks(room - exponent);
    if (negative) field += '-';
    appendDigits(field, s, 1, exponent);
    field += '.';
    appendDigits(field, s, exponent + 1, exponent + d);
  } else if (exponent + d > 0) {  // below one, with digits inside the d places
    if (room < 0) return asterisks(w);
    field = blanks(room - 1);
    if (negative) field += '-';
    field += room >= 1 ? "0." : ".";
    field += std::string(static_cast<std::size_t>(-exponent), '0');
    appendDigits(field, s, 1, d + exponent);
  } else {  // shows as zero at d places, never with a minus sign
    if (room < 0) return asterisks(w);
    std::string zeros = room >= 1 ? "0." : ".";
    zeros += std::string(static_cast<std::size_t>(d), '0');
    field = blanks(w - static_cast<int>(zeros.size())) + zeros;
  }
  return field;
}

}  // namespace

std::string editE(float x, int w, int d, int e, int k) {
  return editEField(x, w, d, e, k);
}
std::string editE(double x, int w, int d, int e, int k) {
  return editEField(x, w, d, e, k);
}
std::string editF(float x, int w, int d, int k) {
  return editFField(x, w, d, k);
}
std::string editF(double x, int w, int d, int k) {
  return editFField(x, w, d, k);
}

}  // namespace textio
