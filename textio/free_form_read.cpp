// Free-form reads: one value per read, taken from a fresh record, with null values, repeat counts
// and parenthesised complex values; the rest of the last record used is discarded.
#include "textio/free_form_read.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>

#include "textio/character_classes.hpp"
#include "textio/integer_text.hpp"
#include "textio/real_text.hpp"
#include "textio/termination.hpp"

namespace textio {
namespace {

constexpr char kSlash = '/';
constexpr char kComma = ',';
constexpr char kStar = '*';
constexpr char kOpenParen = '(';
constexpr char kCloseParen = ')';
// A binary32 NaN with every fraction bit set (sign bit clear).
constexpr std::uint32_t kAllOnesNaN32 = 0x7FFF'FFFFu;
constexpr std::uint32_t kSignBit32 = 0x8000'0000u;

[[noreturn]] void illegalCharacter() {
  reportRuntimeError({Condition::IllegalCharacter}, Operation::Read, kDefaultUnit);
}

// The current input record of a read and the position in it.
class RecordCursor {
 public:
  // Every read begins with a fresh record.
  explicit RecordCursor(RecordSource& source) : source_(source), record_(&source.nextRecord()) {}

  bool atEnd() const { return position_ >= record_->size(); }
  char current() const { return (*record_)[position_]; }
  void advance() { ++position_; }
  // Does not return at the end of the input.
  void nextRecord() {
    record_ = &source_.nextRecord();
    position_ = 0;
  }

  void skipBlanks() {
    while (!atEnd() && isBlankOrTab(current()))
      advance();
  }
  // Skips blanks, tabs and line ends: afterwards a character is there.
  void skipBlanksAndLineEnds() {
    for (skipBlanks(); atEnd(); skipBlanks())
      nextRecord();
  }

 private:
  RecordSource& source_;
  const std::string* record_;
  std::size_t position_ = 0;
};

// What the scan of a value found.
struct ValueScan {
  enum class Kind : std::uint8_t { Text, NullSlash, NullComma };
  Kind kind = Kind::Text;
  std::string text;            // the value text, for Kind::Text
  bool parenthesised = false;  // a "(" opened a complex value
};

// The value text up to a blank, tab, comma, slash or the record's end, and its separator. With
// `takeFirst` the first character belongs to the text whatever it is. Returns false when a "*"
// ended the characters before it as a repeat count.
bool collectValueText(RecordCursor& in, bool takeFirst, std::string& text) {
  for (bool first = takeFirst; !in.atEnd(); first = false) {
    const char c = in.current();
    if (!first && (isBlankOrTab(c) || c == kComma || c == kSlash)) break;
    in.advance();
    if (c == kStar) return false;
    text.push_back(c);
  }
  if (in.atEnd()) return true;
  if (isBlankOrTab(in.current())) {
    in.skipBlanks();
    if (!in.atEnd() && in.current() == kComma) in.advance();
  } else if (in.current() == kComma) {
    in.advance();
  }
  // A slash stays in place.
  return true;
}

// The value of a read, or its real part: blanks and line ends skipped, a null value at "/" or
// ",", "(" opening a complex value, and a text that starts afresh after each repeat count.
ValueScan scanValue(RecordCursor& in, bool complex) {
  ValueScan scan;
  for (;;) {
    scan.text.clear();  // a repeat count is not part of the value
    in.skipBlanksAndLineEnds();
    bool takeFirst = false;
    const char c = in.current();
    if (c == kSlash) {
      scan.kind = ValueScan::Kind::NullSlash;
      return scan;
    }
    if (c == kComma) {
      in.advance();
      scan.kind = ValueScan::Kind::NullComma;
      return scan;
    }
    if (complex && !scan.parenthesised && c == kOpenParen) {
      in.advance();
      scan.parenthesised = true;
      in.skipBlanksAndLineEnds();
      takeFirst = true;
    }
    // The repeat count before a "*" has no effect on a read of one variable.
    if (collectValueText(in, takeFirst, scan.text)) return scan;
  }
}

// The imaginary part's text: every character up to ")", without blanks and tabs, over as many
// records as it takes; the ")" is taken.
std::string collectImaginaryText(RecordCursor& in) {
  std::string text;
  for (;;) {
    while (!in.atEnd()) {
      const char c = in.current();
      in.advance();
      if (c == kCloseParen) return text;
      if (!isBlankOrTab(c)) text.push_back(c);
    }
    in.nextRecord();
  }
}

// The binary64 value rounded to nearest binary32; a NaN keeps its sign and all fraction bits.
float toBinary32(double x) {
  if (std::isnan(x)) {
    return std::bit_cast<float>(kAllOnesNaN32 | (std::signbit(x) ? kSignBit32 : 0u));
  }
  return static_cast<float>(x);
}

// Checks and stores one real (or one part of a complex); an empty text leaves the variable.
void storeReal(const std::string& text, float& variable) {
  if (text.empty()) return;
  const RealText real = parseRealText(text);
  if (!real.valid) illegalCharacter();
  variable = toBinary32(real.value);
}

// Runs one read; memory for its value texts that cannot be had ends the program.
template <class Read>
void readOrEnd(Read&& read) {
  try {
    read();
  } catch (const std::bad_alloc&) {
    reportRuntimeError({Condition::BufferAllocation}, Operation::Read, kDefaultUnit);
  }
}

}  // namespace

void readFreeForm(RecordSource& source, std::int32_t& value) {
  readOrEnd([&] {
    RecordCursor in(source);
    const ValueScan scan = scanValue(in, false);
    if (scan.kind != ValueScan::Kind::Text || scan.text.empty()) return;
    const IntegerText integer = parseIntegerText(scan.text);
    if (!integer.valid) illegalCharacter();
    value = integer.value;
  });
}

void readFreeForm(RecordSource& source, float& value) {
  readOrEnd([&] {
    RecordCursor in(source);
    const ValueScan scan = scanValue(in, false);
    if (scan.kind != ValueScan::Kind::Text) return;
    storeReal(scan.text, value);
  });
}

void readFreeForm(RecordSource& source, float& re, float& im) {
  readOrEnd([&] {
    RecordCursor in(source);
    const ValueScan scan = scanValue(in, true);
    // A slash, or a comma before any "(", leaves both parts; a comma inside the parentheses only
    // the real part.
    if (scan.kind == ValueScan::Kind::NullSlash) return;
    if (scan.kind == ValueScan::Kind::NullComma && !scan.parenthesised) return;
    const std::string imaginary = collectImaginaryText(in);
    storeReal(scan.text, re);
    storeReal(imaginary, im);
  });
}

void readFreeForm(Unit unit, std::int32_t& value) {
  UnitRecordSource source(unit);
  readFreeForm(source, value);
}

void readFreeForm(Unit unit, float& value) {
  UnitRecordSource source(unit);
  readFreeForm(source, value);
}

void readFreeForm(Unit unit, float& re, float& im) {
  UnitRecordSource source(unit);
  readFreeForm(source, re, im);
}

}  // namespace textio
