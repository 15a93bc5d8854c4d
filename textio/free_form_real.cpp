// The one real item a free-form record carries: a binary64 value with 15 significant digits in
// fixed form, or 16 in exponent form.
#include "textio/free_form_real.hpp"

#include <cmath>

#include "textio/decimal_digits.hpp"
#include "textio/fields.hpp"

namespace textio {
namespace {

// The fixed form holds values whose decimal exponent X lies in this range.
constexpr int kFixedFormLowestExponent = 0;
constexpr int kFixedFormHighestExponent = 15;
constexpr int kProbeFractionDigits = 16;  // fraction digits of the first rounding, which gives X
constexpr int kFixedSignificantDigits = 15;
constexpr int kFixedWidth = 19;
constexpr int kExponentWidth = 24;
constexpr int kExponentFractionDigits = 15;
constexpr int kExponentDigits = 3;
constexpr int kExponentScale = 1;  // one digit before the point

constexpr const char* kPositiveLead = "  ";
constexpr const char* kNegativeLead = " -";

// The characters of the field from its first digit or letter on.
std::string withoutLead(const std::string& field) {
  const std::size_t first = field.find_first_not_of(" -");
  return first == std::string::npos ? std::string() : field.substr(first);
}

std::string fieldFor(double x) {
  const DigitString probe = decimalDigits(x, kProbeFractionDigits, DigitMode::Fraction);
  if (probe.kind == DigitString::Kind::Infinity) return "INF";
  if (probe.kind == DigitString::Kind::NaN) return "NaN";
  const int exponent = probe.exponent;  // X
  if (exponent >= kFixedFormLowestExponent && exponent <= kFixedFormHighestExponent) {
    // X': X, or X + 1 when rounding to 15 significant digits carries into a new digit.
    const int shown =
        decimalDigits(x, kFixedSignificantDigits - exponent, DigitMode::Fraction).exponent;
    // A carry into a sixteenth integer digit leaves no room in the fixed form.
    if (shown <= kFixedFormHighestExponent) {
      return editF(x, kFixedWidth, kFixedSignificantDigits - shown, 0);
    }
  }
  return editE(x, kExponentWidth, kExponentFractionDigits, kExponentDigits, kExponentScale);
}

}  // namespace

std::string freeFormReal(double x) {
  // A negative zero counts as positive; a negative subnormal keeps its sign.
  const bool negative = std::signbit(x) && x != 0.0;
  return (negative ? kNegativeLead : kPositiveLead) + withoutLead(fieldFor(x));
}

}  // namespace textio
