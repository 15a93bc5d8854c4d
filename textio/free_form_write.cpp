// Free-form records: a leading blank, texts joined as they stand, integers and the real item
// each with their own leading blanks.
#include "textio/free_form_write.hpp"

#include <cstdint>
#include <new>
#include <string>

#include "textio/free_form_real.hpp"
#include "textio/integer_text.hpp"
#include "textio/termination.hpp"

namespace textio {
namespace {

// Appends the value in decimal: "-" for a negative value, no leading zeros, "0" for zero.
void appendDecimal(std::string& record, std::int32_t value) {
  if (value < 0) record.push_back('-');
  record.append(MagnitudeText(magnitudeOf(value)).digits());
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
  // An interrupt that has arrived takes effect before the record.
  endIfInterrupted();
  std::string record;
  try {
    record = formatFreeForm(items);
  } catch (const std::bad_alloc&) {
    reportRuntimeError({Condition::BufferAllocation}, Operation::Write, unit);
  }
  writeRecord(unit, record);
}

}  // namespace textio
