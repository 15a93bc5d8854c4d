// editE, editF and freeFormReal on arbitrary binary32 and binary64 bit patterns, in the field
// shapes the program uses. The input holds a binary32 pattern (4 bytes), a binary64 pattern (8
// bytes) and a digit count for F19.d (1 byte), missing bytes read as zero.
//
// For every value: the field is exactly w characters; it holds only the characters its form
// allows (blanks, then "-" only for a value that shows as non-zero, the digits with the point,
// and the exponent part); asterisks only when the rounded value needs more columns than there
// are; "INF" or "NaN" for the special values; and the shown digits, read back with the program's
// own reader, lie within half a unit of the last shown digit of the value. Two looser bounds come
// from the digit generation itself: a binary32 value carries 8 digits, the 8th of them only as a
// rounding digit, so a field showing more than 7 significant digits is held to half a unit of the
// 7th; and the power of ten that scales a binary64 value may be off by some units in the last
// place, so binary64 fields get a further relative allowance of kBinary64Slack.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_support.hpp"
#include "textio/fields.hpp"
#include "textio/free_form_real.hpp"
#include "textio/real_text.hpp"

namespace {

using fuzzing::check;

constexpr int kBinary32InformativeDigits = 7;
constexpr int kBinary64InformativeDigits = 16;
// Powers of ten up to 10^22 are exact in binary64; beyond them each squaring doubles the error.
constexpr double kExactPowerLimit = 1e22;
constexpr double kBinary64Slack = 64 * std::numeric_limits<double>::epsilon();
constexpr double kBinary64ExactSlack = 2 * std::numeric_limits<double>::epsilon();
constexpr double kBinary32Slack = 1e-12;  // scaling error of the binary64 digit generation
constexpr int kFreeFormFixedDigits = 15;
constexpr int kFreeFormExponentDigits = 16;

struct Shape {
  int w, d, k;
};
constexpr Shape kFloatEShapes[] = {{10, 3, 1}, {11, 4, 1}, {12, 5, 1}, {13, 5, 1}};
constexpr Shape kFloatFShapes[] = {{6, 2, 0}, {9, 4, 0}, {9, 5, 0}};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string describe(double x, const std::string& field) {
  char hex[64];
  std::snprintf(hex, sizeof hex, "%a", x);
  return std::string(hex) + " -> \"" + field + "\"";
}

// Blanks, an optional "-" and "INF" or "NaN", right-aligned in w.
void checkSpecial(double x, const std::string& field, int w) {
  std::string want = std::isnan(x) ? "NaN" : "INF";
  if (std::signbit(x)) want = "-" + want;
  want = std::string(static_cast<std::size_t>(w) - want.size(), ' ') + want;
  check(field == want, "special value: " + describe(x, field));
}

// The relative allowance for the scaling of x by a power of ten.
double scalingSlack(double magnitude, bool binary32) {
  if (binary32) return kBinary32Slack * magnitude;
  const bool exact = magnitude <= kExactPowerLimit && magnitude >= 1 / kExactPowerLimit;
  return (exact ? kBinary64ExactSlack : kBinary64Slack) * magnitude;
}

// The shown value must lie within `tolerance` of x.
void checkReadBack(double x, std::string_view shown, double tolerance, const std::string& what) {
  const double back = textio::parseRealText(shown).value;
  // The reader's own powers of ten may carry a value shown just below the largest binary64
  // value over into infinity.
  constexpr double kNearOverflow = std::numeric_limits<double>::max() * (1 - kBinary64Slack);
  if (std::isinf(back) && std::fabs(x) >= kNearOverflow) return;
  check(std::fabs(back - x) <= tolerance, what + ": reads back as " + std::to_string(back));
}

// The characters from `at` on: count of digits there, and where they end.
std::size_t digitsFrom(const std::string& s, std::size_t at) {
  std::size_t end = at;
  while (end < s.size() && isDigit(s[end]))
    ++end;
  return end - at;
}

// E field with k = 1: blanks, "-" for a non-zero negative value, d.ddd, "E", sign, e digits.
void checkE(double x, bool binary32, int w, int d, int e, const std::string& field) {
  const std::string what =
      "E" + std::to_string(w) + "." + std::to_string(d) + " " + describe(x, field);
  check(static_cast<int>(field.size()) == w, what + ": width");
  if (!std::isfinite(x)) return checkSpecial(x, field, w);
  const bool negative = std::signbit(x) && x != 0;
  const std::size_t lead = field.find_first_not_of(' ');
  check(lead != std::string::npos, what + ": all blank");
  std::size_t i = lead;
  if (negative) check(field[i++] == '-', what + ": minus sign");
  check(isDigit(field[i]) && field[i + 1] == '.', what + ": one digit and the point");
  check(digitsFrom(field, i + 2) == static_cast<std::size_t>(d), what + ": fraction digits");
  const std::size_t exp = i + 2 + static_cast<std::size_t>(d);
  check(field.size() == exp + 2 + static_cast<std::size_t>(e) && field[exp] == 'E' &&
            (field[exp + 1] == '+' || field[exp + 1] == '-') &&
            digitsFrom(field, exp + 2) == static_cast<std::size_t>(e),
        what + ": exponent part");
  // Every binary32 value is normal once widened; binary64 subnormals show only zeros.
  const bool normal = binary32 ? x != 0 : std::isnormal(x);
  if (normal) check(field[i] != '0', what + ": leading digit of a non-zero value");
  const int shownExponent = std::stoi(field.substr(exp + 1));
  const double unit = std::pow(10.0, shownExponent - d);
  checkReadBack(x, std::string_view(field).substr(lead),
                0.5 * unit + scalingSlack(std::fabs(x), binary32), what);
}

// F field with k = 0: asterisks when the rounded value needs more than r integer digits, else
// blanks, "-" for a negative value that shows as non-zero, the digits, the point and d digits.
void checkF(double x, bool binary32, int w, int d, const std::string& field) {
  const std::string what =
      "F" + std::to_string(w) + "." + std::to_string(d) + " " + describe(x, field);
  check(static_cast<int>(field.size()) == w, what + ": width");
  if (!std::isfinite(x)) return checkSpecial(x, field, w);
  const double magnitude = std::fabs(x);
  const bool negative = std::signbit(x) && x != 0;
  const int r = (negative ? w - 1 : w) - d - 1;  // integer digits that fit
  // The rounded value reaches 10^r from this magnitude on (give or take the digit generation).
  const double limit = std::pow(10.0, r) - 0.5 * std::pow(10.0, -d);
  if (field == std::string(static_cast<std::size_t>(w), '*')) {
    check(magnitude > limit * (1 - 1e-6), what + ": asterisks for a value that fits");
    return;
  }
  check(magnitude < limit * (1 + 1e-6), what + ": a value too large shown without asterisks");
  const std::size_t lead = field.find_first_not_of(' ');
  check(lead != std::string::npos, what + ": all blank");
  std::size_t i = lead;
  const bool minus = field[i] == '-';
  if (minus) ++i;
  const std::size_t integerDigits = digitsFrom(field, i);
  i += integerDigits;
  check(i < field.size() && field[i] == '.', what + ": the point");
  check(digitsFrom(field, i + 1) == static_cast<std::size_t>(d) && field.size() == i + 1 + d,
        what + ": fraction digits");
  const std::string_view shown = std::string_view(field).substr(lead);
  const double back = textio::parseRealText(shown).value;
  // A binary64 subnormal has all digits zero but stays a value below one: it keeps its minus.
  const bool zeroDigitsOfNonZero = !binary32 && x != 0 && !std::isnormal(x) && d > 0;
  check(minus == (negative && (back != 0 || zeroDigitsOfNonZero)),
        what + ": minus sign exactly for a value shown non-zero");
  // Digits before the point, without a leading zero: a bound for the decimal exponent of x.
  const int intDigits =
      field[i - 1] == '0' && integerDigits == 1 ? 0 : static_cast<int>(integerDigits);
  const int informative = binary32 ? kBinary32InformativeDigits : kBinary64InformativeDigits;
  double unit = std::pow(10.0, -d);
  if (intDigits + d > informative) unit = std::fmax(unit, std::pow(10.0, intDigits - informative));
  checkReadBack(x, shown, 0.5 * unit + scalingSlack(magnitude, binary32), what);
}

// The free-form real item: two blanks or " -", then 15 significant digits in fixed form (for
// about 0.1 <= |x| < 10^15, and for zero and subnormals) or 16 in exponent form.
void checkFreeForm(double x) {
  const std::string item = textio::freeFormReal(x);
  const std::string what = "free-form " + describe(x, item);
  const bool negative = std::signbit(x) && x != 0;
  check(item.size() > 2 && item.substr(0, 2) == (negative ? " -" : "  ") && item[2] != ' ' &&
            item[2] != '-',
        what + ": lead");
  const std::string body = item.substr(2);
  if (!std::isfinite(x)) {
    check(body == (std::isnan(x) ? "NaN" : "INF"), what + ": special value");
    return;
  }
  const double magnitude = std::fabs(x);
  const bool fixed = body.find('E') == std::string::npos;
  if (magnitude == 0 || !std::isnormal(x)) {
    check(body == "0.000000000000000", what + ": zero and subnormals");
    return;
  }
  constexpr double kBand = 1e-13;  // rounding at the form boundaries may go either way
  if (magnitude < 0.1 * (1 - kBand) || magnitude >= 1e15 * (1 + kBand))
    check(!fixed, what + ": form");
  if (magnitude >= 0.1 * (1 + kBand) && magnitude < 1e15 * (1 - kBand))
    check(fixed, what + ": form");
  double unit = 0;
  if (fixed) {
    const std::size_t point = body.find('.');
    check(point != std::string::npos && digitsFrom(body, 0) == point &&
              digitsFrom(body, point + 1) == body.size() - point - 1,
          what + ": digits and the point");
    const bool belowOne = body.substr(0, point) == "0";
    const std::size_t significant = (belowOne ? 0 : point) + body.size() - point - 1;
    check(significant == kFreeFormFixedDigits, what + ": 15 significant digits");
    unit = std::pow(10.0, -static_cast<double>(body.size() - point - 1));
  } else {
    check(body.size() == 22 && isDigit(body[0]) && body[0] != '0' && body[1] == '.' &&
              digitsFrom(body, 2) == kFreeFormExponentDigits - 1 && body[17] == 'E' &&
              (body[18] == '+' || body[18] == '-') && digitsFrom(body, 19) == 3,
          what + ": exponent form");
    unit = std::pow(10.0, std::stoi(body.substr(18)) - (kFreeFormExponentDigits - 1));
  }
  checkReadBack(magnitude, body, 0.5 * unit + scalingSlack(magnitude, false), what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::setUpProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[13] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  std::uint32_t bits32 = 0;
  std::uint64_t bits64 = 0;
  std::memcpy(&bits32, bytes, 4);
  std::memcpy(&bits64, bytes + 4, 8);
  const auto x32 = std::bit_cast<float>(bits32);
  const auto x64 = std::bit_cast<double>(bits64);

  for (const Shape& s : kFloatEShapes)
    checkE(x32, true, s.w, s.d, 2, textio::editE(x32, s.w, s.d, 2, s.k));
  for (const Shape& s : kFloatFShapes)
    checkF(x32, true, s.w, s.d, textio::editF(x32, s.w, s.d, s.k));

  checkE(x64, false, 24, 15, 3, textio::editE(x64, 24, 15, 3, 1));
  const int d = bytes[12] % 16;
  checkF(x64, false, 19, d, textio::editF(x64, 19, d, 0));
  checkFreeForm(x64);
  return 0;
}
