// Free-form reads: the values typed at the program's questions, one value per read.
#pragma once

#include <cstdint>
#include <string>

#include "textio/unit.hpp"

namespace textio {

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

// One value per read, taken from a fresh record; the rest of the last record used is discarded.
// A null value leaves the variable (or that part of a complex) unchanged. Malformed input ends
// the program with "Illegal character in numeric input".
void readFreeForm(RecordSource& source, std::int32_t& value);
void readFreeForm(RecordSource& source, float& value);
void readFreeForm(RecordSource& source, float& re, float& im);

void readFreeForm(Unit unit, std::int32_t& value);
void readFreeForm(Unit unit, float& value);
void readFreeForm(Unit unit, float& re, float& im);

}  // namespace textio
