// Free-form records: a leading blank, texts joined as they stand, integers and the real item
// each with their own leading blanks.
#include "textio/free_form_write.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "textio/free_form_real.hpp"

namespace textio {
namespace {

// Decimal digits of a 32-bit magnitude: at most 10.
constexpr std::size_t kMaxDecimalDigits = 10;

// Appends the value in decimal: "-" for a negative value, no leading zeros, "0" for zero.
void appendDecimal(std::string& record, std::int32_t value) {
  const bool negative = value < 0;
  // The magnitude in unsigned arithmetic, so that -2147483648 needs no signed negation.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (negative) magnitude = 0u - magnitude;

  std::array<char, kMaxDecimalDigits> digits{};
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  } while (magnitude != 0u);

  if (negative) record.push_back('-');
  while (count > 0)
    record.push_back(digits[--count]);
}

}  // namespace

std::string formatFreeForm(std::initializer_list<FreeFormItem> items) {
  std::string record(1, ' ');
  // Set while the previous item was a text, or nothing has followed the leading blank yet.
  bool afterText = true;
  for (const FreeFormItem& item : items) {
    switch (item.kind) {
      case FreeFormItem::Kind::Text:
        if (!afterText) record.push_back(' ');
        record.append(item.text);
        afterText = true;
        break;
      case FreeFormItem::Kind::Integer:
        record.append(item.integer < 0 ? " " : "  ");
        appendDecimal(record, item.integer);
        afterText = false;
        break;
      case FreeFormItem::Kind::Real:
        record.append(freeFormReal(item.real));
        afterText = false;
        break;
    }
  }
  return record;
}

void writeFreeForm(Unit unit, std::initializer_list<FreeFormItem> items) {
  writeRecord(unit, formatFreeForm(items));
}

}  // namespace textio
