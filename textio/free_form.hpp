// Free-form records: the prompts and messages the program writes without a format, and the
// values typed at its questions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "textio/unit.hpp"

namespace textio {

// One item of a free-form write.
struct FreeFormItem {
  enum class Kind : std::uint8_t { Text, Integer, Real };
  Kind kind;
  std::string_view text;
  std::int32_t integer = 0;
  double real = 0.0;

  static FreeFormItem Text(std::string_view t) { return {Kind::Text, t, 0, 0.0}; }
  static FreeFormItem Integer(std::int32_t i) { return {Kind::Integer, {}, i, 0.0}; }
  static FreeFormItem Real(double r) { return {Kind::Real, {}, 0, r}; }
};

// The record text of a free-form write (without its line end).
std::string formatFreeForm(std::initializer_list<FreeFormItem> items);
// Builds the record and hands it to writeRecord.
void writeFreeForm(Unit unit, std::initializer_list<FreeFormItem> items);

// Where a free-form read takes its records from. At the end of its input nextRecord() does not
// return: it ends the program with the end-of-file report (or throws, in test builds).
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual const std::string& nextRecord() = 0;
};

// The records of a unit, through readRecord.
class UnitRecordSource final : public RecordSource {
 public:
  explicit UnitRecordSource(Unit unit) : unit_(unit) {}
  const std::string& nextRecord() override { return readRecord(unit_); }

 private:
  Unit unit_;
};

// One value per read; a null value leaves the variable (or that part of a complex) unchanged.
// Malformed input ends the program with "Illegal character in numeric input".
void readFreeForm(RecordSource& source, std::int32_t& value);
void readFreeForm(RecordSource& source, float& value);
void readFreeForm(RecordSource& source, float& re, float& im);

void readFreeForm(Unit unit, std::int32_t& value);
void readFreeForm(Unit unit, float& value);
void readFreeForm(Unit unit, float& re, float& im);

// The check and the conversion of a real's text (also used for each part of a complex value).
bool isValidRealText(std::string_view text);
double convertRealText(std::string_view text);

}  // namespace textio
