// One formatted write: the values of the write edited by the descriptors of a parsed format, and
// the records they make.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textio/format_spec.hpp"

namespace textio {

// One formatted write: the values in order, then finish(), which returns the records made.
class FormattedWrite {
 public:
  explicit FormattedWrite(const FormatSpec& spec);

  void putReal(float value);
  void putComplex(float re, float im);  // the real part, then the imaginary part

  // Performs what is left up to the next data descriptor, ends the last record (also an empty one)
  // and returns every record of the write in order.
  const std::vector<std::string>& finish();

 private:
  const FormatSpec* spec_;
  std::size_t cursor_ = 0;          // the descriptor being performed or next to perform
  int repetitionsLeft_ = 0;         // values still due to the data descriptor at the cursor
  int scale_ = 0;                   // k of the E and F fields, 0 at the start of every write
  std::string record_;              // the current record; its size is the record's length
  std::size_t skippedColumns_ = 0;  // columns skipped past the record's end, not blank yet
  std::vector<std::string> records_;
  bool finished_ = false;

  // Performs descriptors up to the next data descriptor; at the end of the format it starts a new
  // record and goes on from the first descriptor when `restartAtEnd`, else it stops there.
  void performUntilDataDescriptor(bool restartAtEnd);
  // Gives a record its starting room.
  void reserveRoom();
  // Fills the skipped columns with blanks: the next characters go after them.
  void padSkippedColumns();
  void writeCharacters(std::string_view chars);
  void endRecord();
};

}  // namespace textio
