// E and F editing: the characters of one numeric field from the value's decimal digits.
#include "textio/fields.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "textio/decimal_digits.hpp"
#include "textio/integer_text.hpp"

namespace textio {
namespace {

constexpr char kOverflowFill = '*';  // fills a field that cannot hold its value
constexpr std::string_view kInfinityText = "INF";
constexpr std::string_view kNaNText = "NaN";
// An exponent of three digits in a field of two exponent digits is written without its letter:
// the sign takes the letter's place.
constexpr std::size_t kLetterlessExponentLength = 3;
constexpr int kLetterlessExponentDigits = 2;

// The number of characters of a field of width w (none for a negative w).
std::size_t fieldLength(int w) {
  return w > 0 ? static_cast<std::size_t>(w) : 0;
}

// The characters of one field, laid out left to right over exactly w characters that start as
// blanks. Every layout below fills exactly w columns; a layout that would run past them is a fault
// of the field's arithmetic and shows as asterisks rather than going out of bounds.
class FieldText {
 public:
  FieldText(char* columns, int w) : columns_(columns), width_(fieldLength(w)) {}

  void skip(int count) { position_ += count > 0 ? static_cast<std::size_t>(count) : 0; }
  void put(char c) {
    if (position_ < width_) columns_[position_] = c;
    ++position_;
  }
  void put(std::string_view chars) {
    for (char c : chars)
      put(c);
  }
  void repeat(char c, int count) {
    for (int i = 0; i < count; ++i)
      put(c);
  }
  // Digits first..last of s (counted from 1; beyond the string they read as 0).
  void digits(const DigitString& s, int first, int last) {
    for (int i = first; i <= last; ++i)
      put(static_cast<char>('0' + s.digit(i)));
  }
  // True when the layout filled exactly the w columns.
  bool complete() const { return position_ == width_; }

 private:
  char* columns_;
  std::size_t width_;
  std::size_t position_ = 0;
};

// "INF" or "NaN" right-aligned in w, with "-" just before the letters when the sign bit is set.
bool specialField(const DigitString& s, bool signBit, int w, char* columns) {
  const std::string_view letters = s.kind == DigitString::Kind::NaN ? kNaNText : kInfinityText;
  const int needed = static_cast<int>(letters.size()) + (signBit ? 1 : 0);
  if (w < needed) return false;
  FieldText field(columns, w);
  field.skip(w - needed);
  if (signBit) field.put('-');
  field.put(letters);
  return field.complete();
}

// The layout of the exponent part of an E field: whether the letter "E" is written and how many
// digits follow the sign.
struct ExponentLayout {
  bool fits = false;
  bool letter = true;
  int digitCount = 0;
};

// The exponent part for an exponent whose magnitude has `length` digits, written with e exponent
// digits: "E", the sign and e digits, except that a three-digit exponent with e = 2 puts its sign
// in the letter's place and writes three digits. fits is false when the digits need more room.
ExponentLayout exponentLayout(std::size_t length, int e) {
  const bool signInLetterPlace =
      length == kLetterlessExponentLength && e == kLetterlessExponentDigits;
  const int digitCount = signInLetterPlace ? static_cast<int>(kLetterlessExponentLength) : e;
  return {static_cast<int>(length) <= digitCount, !signInLetterPlace, digitCount};
}

void putExponent(FieldText& field, int ex, const MagnitudeText& digits,
                 const ExponentLayout& layout) {
  if (layout.letter) field.put('E');
  field.put(ex < 0 ? '-' : '+');
  field.repeat('0', layout.digitCount - static_cast<int>(digits.size()));
  field.put(digits.digits());
}

template <typename Real>
bool editEField(Real x, int w, int d, int e, int k, char* columns) {
  if (w < 0 || d < 0 || e < 1 || k < 0) return false;
  const bool zero = x == 0;
  const bool signBit = std::signbit(x);
  const int kShown = zero ? 0 : k;  // k': digits before the point
  const DigitString s = decimalDigits(x, kShown + d, DigitMode::Significant);
  if (s.kind != DigitString::Kind::Finite) return specialField(s, signBit, w, columns);

  const bool negative = signBit && !zero;  // no minus sign is ever shown for zero
  const int width = negative ? w - 1 : w;  // w': the columns left for the value
  const int room = width - e - d - 3;      // r: columns before the mantissa
  if (room < 0 || (room == 0 && kShown >= 1)) return false;
  const int shownExponent = s.exponent - kShown;
  const MagnitudeText exponentDigits(magnitudeOf(shownExponent));
  const ExponentLayout exponent = exponentLayout(exponentDigits.size(), e);
  if (!exponent.fits) return false;
  const int after = d - kShown + 1;  // digits after the point for k' >= 1
  if (kShown >= 1 && after < 0) return false;

  FieldText field(columns, w);
  field.skip(room - 1);  // room > 0 also leaves space for a leading zero
  if (negative) field.put('-');
  if (kShown == 0) {
    field.put(room > 0 ? "0." : ".");
    field.digits(s, 1, d);
  } else {
    field.digits(s, 1, kShown);
    field.put('.');
    field.digits(s, kShown + 1, kShown + after);
  }
  putExponent(field, shownExponent, exponentDigits, exponent);
  return field.complete();
}

template <typename Real>
bool editFField(Real x, int w, int d, int k, char* columns) {
  if (w < 0 || d < 0) return false;
  const bool zero = x == 0;
  const bool signBit = std::signbit(x);
  const DigitString s = decimalDigits(x, d + k, DigitMode::Fraction);
  if (s.kind != DigitString::Kind::Finite) return specialField(s, signBit, w, columns);

  const bool negative = signBit && !zero;
  const int width = negative ? w - 1 : w;                   // w'
  const int room = width - d - 1;                           // r: columns left of the point
  const int exponent = zero ? s.exponent : s.exponent + k;  // X: digits before the point

  FieldText field(columns, w);
  if (exponent > 0) {  // an integer part
    if (room - exponent < 0) return false;
    field.skip(room - exponent);
    if (negative) field.put('-');
    field.digits(s, 1, exponent);
    field.put('.');
    field.digits(s, exponent + 1, exponent + d);
  } else if (exponent + d > 0) {  // below one, with digits inside the d places
    if (room < 0) return false;
    field.skip(room - 1);
    if (negative) field.put('-');
    field.put(room >= 1 ? "0." : ".");
    field.repeat('0', -exponent);
    field.digits(s, 1, d + exponent);
  } else {  // shows as zero at d places, never with a minus sign
    if (room < 0) return false;
    const int zerosWidth = (room >= 1 ? 2 : 1) + d;  // "0." or ".", then d zeros
    field.skip(w - zerosWidth);
    field.put(room >= 1 ? "0." : ".");
    field.repeat('0', d);
  }
  return field.complete();
}

// Appends `blanks` blanks and the field's w characters: its layout over blanks, or w asterisks
// when it does not fit. The blanks before the field and its own come in one step.
template <typename Edit>
void appendField(std::string& record, std::size_t blanks, int w, Edit edit) {
  const std::size_t at = record.size() + blanks;
  const std::size_t length = fieldLength(w);
  record.resize(at + length, ' ');
  char* columns = record.data() + at;
  if (!edit(columns)) std::fill_n(columns, length, kOverflowFill);
}

template <typename Edit>
std::string fieldString(int w, Edit edit) {
  std::string text;
  appendField(text, 0, w, edit);
  return text;
}

}  // namespace

std::string editE(float x, int w, int d, int e, int k) {
  return fieldString(w, [&](char* c) { return editEField(x, w, d, e, k, c); });
}
std::string editE(double x, int w, int d, int e, int k) {
  return fieldString(w, [&](char* c) { return editEField(x, w, d, e, k, c); });
}
std::string editF(float x, int w, int d, int k) {
  return fieldString(w, [&](char* c) { return editFField(x, w, d, k, c); });
}
std::string editF(double x, int w, int d, int k) {
  return fieldString(w, [&](char* c) { return editFField(x, w, d, k, c); });
}
void appendE(std::string& record, std::size_t blanks, float x, int w, int d, int e, int k) {
  appendField(record, blanks, w, [&](char* c) { return editEField(x, w, d, e, k, c); });
}
void appendF(std::string& record, std::size_t blanks, float x, int w, int d, int k) {
  appendField(record, blanks, w, [&](char* c) { return editFField(x, w, d, k, c); });
}

}  // namespace textio
