// Stored format texts, parsed once into descriptors, and the formatted write that walks them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

enum class DescriptorKind : std::uint8_t { Literal, Skip, RecordEnd, Scale, EField, FField };

inline constexpr int kMaxRepeat = 32767;
inline constexpr int kDefaultExponentDigits = 2;

struct Descriptor {
  DescriptorKind kind;
  std::string text;                             // Literal: the characters between the apostrophes
  int count = 1;                                // Skip: columns; EField/FField: repeat count
  int width = 0;                                // EField/FField: w
  int digits = 0;                               // EField/FField: d
  int exponentDigits = kDefaultExponentDigits;  // EField: e
  int scale = 0;                                // Scale: k
};

struct FormatSpec {
  std::vector<Descriptor> descriptors;
};

// A text that breaks the rules of the format language; what() says where and why.
class FormatSpecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a stored text, label included, such as "6013(' radius=',1PE11.4)".
FormatSpec parseFormatSpec(std::string_view text);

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
  std::size_t cursor_ = 0;    // the descriptor being performed or next to perform
  int repetitionsLeft_ = 0;   // values still due to the data descriptor at the cursor
  int scale_ = 0;             // k of the E and F fields, 0 at the start of every write
  std::string record_;        // the current record; its size is the record's length
  std::size_t position_ = 0;  // 0-based column of the next character
  std::vector<std::string> records_;
  bool finished_ = false;

  // Performs descriptors up to the next data descriptor; at the end of the format it starts a new
  // record and goes on from the first descriptor when `restartAtEnd`, else it stops there.
  void performUntilDataDescriptor(bool restartAtEnd);
  // Pads the record with blanks up to the position, where the next characters go.
  void padToPosition();
  void writeCharacters(std::string_view chars);
  void endRecord();
};

}  // namespace textio
