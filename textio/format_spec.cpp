// Parsing of stored format texts: a statement label, then "(" descriptors ")".
//
// Blanks and tabs outside apostrophe literals carry no meaning. Items are separated by commas; a
// "/" needs no comma on either side, and a kP may be followed directly by an E or F field, as in
// "1PE11.4" or "1P4E13.5". Letters may be written in either case.
#include "textio/format_spec.hpp"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "textio/character_classes.hpp"

namespace textio {
namespace {

constexpr int kMaxCount = kMaxRepeat;  // the largest width, digit count, skip or scale factor

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  FormatSpec parse() {
    FormatSpec spec;
    parseLabel();
    if (peek() != '(') fail("expected '(' after the statement label");
    take();
    if (peek() == ')') {
      take();
    } else {
      parseList(spec);
    }
    skipBlanks();
    if (pos_ < text_.size()) fail("text after the closing parenthesis");
    return spec;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;

  [[noreturn]] void fail(std::string_view reason) const {
    throw FormatSpecError("format text \"" + std::string(text_) + "\": " + std::string(reason) +
                          " at character " + std::to_string(pos_ + 1));
  }

  void skipBlanks() {
    while (pos_ < text_.size() && isBlankOrTab(text_[pos_]))
      ++pos_;
  }

  // The next character that counts, upper-cased; '\0' at the end of the text.
  char peek() {
    skipBlanks();
    if (pos_ >= text_.size()) return '\0';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_])));
  }

  char take() {
    const char c = peek();
    ++pos_;
    return c;
  }

  // Decimal digits (blanks between them allowed), or nothing when no digit comes next. A value
  // above `maxValue` is rejected as out of range for `what`.
  std::optional<int> number(int maxValue, std::string_view what) {
    if (!isDigit(peek())) return std::nullopt;
    const std::size_t start = pos_;
    std::int64_t value = 0;
    bool tooLarge = false;
    while (isDigit(peek())) {
      value = value * 10 + digitValue(take());
      if (value > maxValue) {
        tooLarge = true;
        value = maxValue;
      }
    }
    if (tooLarge) {
      pos_ = start;
      fail(std::string(what) + " above " + std::to_string(maxValue));
    }
    return static_cast<int>(value);
  }

  // The statement label: the digits (and blanks) before the "(", which take no part in the layout.
  void parseLabel() {
    while (isDigit(peek()))
      take();
  }

  void parseList(FormatSpec& spec) {
    for (;;) {
      const DescriptorKind kind = parseItem(spec);
      const char next = peek();
      if (next == ')') {
        take();
        return;
      }
      if (next == ',') {
        take();
        if (peek() == ')') fail("missing item after ','");
        continue;
      }
      // A record end stands on its own: no comma needed before or after it.
      if (next == '/' || kind == DescriptorKind::RecordEnd) continue;
      if (next == '\0') fail("missing ')'");
      fail("expected ',' or ')'");
    }
  }

  // Parses one item and appends its descriptors; returns the kind of the last one.
  DescriptorKind parseItem(FormatSpec& spec) {
    const char c = peek();
    if (c == '\'') return append(spec, parseLiteral());
    if (c == '/') {
      take();
      return append(spec, descriptor(DescriptorKind::RecordEnd));
    }
    if (c == '-' || c == '+') {
      take();
      if (!isDigit(peek())) fail("sign without a scale factor");
      if (c == '-') fail("negative scale factors are not supported");
      const int k = *number(kMaxCount, "scale factor");
      if (peek() != 'P') fail("a signed number must be a scale factor kP");
      return parseScale(spec, k);
    }
    if (isDigit(c)) {
      const std::size_t start = pos_;
      const int n = *number(kMaxCount, "count");
      switch (peek()) {
        case 'X':
          take();
          if (n < 1) fail("skip count must be at least 1");
          return append(spec, skip(n));
        case 'P':
          return parseScale(spec, n);
        case 'E':
        case 'F':
          if (n < 1) {
            pos_ = start;
            fail("repeat count must be at least 1");
          }
          return append(spec, parseDataDescriptor(n));
        default:
          rejectAfterCount();
      }
    }
    if (c == 'E' || c == 'F') return append(spec, parseDataDescriptor(1));
    if (c == 'X') {  // a skip of one column
      take();
      return append(spec, skip(1));
    }
    if (c == 'P') fail("missing scale factor before P");
    if (c == '(') fail("inner parentheses are not supported");
    if (c == ',' || c == ')') fail("empty item");
    if (c == '\0') fail("missing ')'");
    fail(std::string("unknown edit descriptor '") + text_[pos_] + "'");
  }

  [[noreturn]] void rejectAfterCount() {
    const char c = peek();
    if (c == '(') fail("inner parentheses are not supported");
    if (c == '\'') fail("a literal takes no repeat count");
    if (c == '/') fail("a record end takes no repeat count");
    if (c == '\0') fail("missing ')'");
    if (c == ',' || c == ')') fail("count without an edit descriptor");
    fail(std::string("unknown edit descriptor '") + text_[pos_] + "'");
  }

  static Descriptor descriptor(DescriptorKind kind) {
    Descriptor d{};
    d.kind = kind;
    return d;
  }

  static DescriptorKind append(FormatSpec& spec, Descriptor d) {
    spec.descriptors.push_back(std::move(d));
    return spec.descriptors.back().kind;
  }

  static Descriptor skip(int n) {
    Descriptor d = descriptor(DescriptorKind::Skip);
    d.count = n;
    return d;
  }

  // kP (the P is next), optionally followed directly by an E or F field with its repeat count.
  DescriptorKind parseScale(FormatSpec& spec, int k) {
    take();  // P
    Descriptor scale = descriptor(DescriptorKind::Scale);
    scale.scale = k;
    append(spec, scale);
    const char next = peek();
    if (next == 'E' || next == 'F') return append(spec, parseDataDescriptor(1));
    if (isDigit(next)) {
      const std::size_t start = pos_;
      const int r = *number(kMaxCount, "repeat count");
      if (peek() != 'E' && peek() != 'F') fail("only an E or F field may follow kP directly");
      if (r < 1) {
        pos_ = start;
        fail("repeat count must be at least 1");
      }
      return append(spec, parseDataDescriptor(r));
    }
    return DescriptorKind::Scale;
  }

  // Ew.d[Ee] or Fw.d with the repeat count already read; the letter is next.
  Descriptor parseDataDescriptor(int repeat) {
    const char letter = take();
    Descriptor d = descriptor(letter == 'E' ? DescriptorKind::EField : DescriptorKind::FField);
    d.count = repeat;
    skipBlanks();
    const std::size_t widthStart = pos_;
    const std::optional<int> w = number(kMaxCount, "field width");
    if (!w) fail(std::string("missing field width after ") + letter);
    if (*w < 1) {
      pos_ = widthStart;
      fail("field width must be at least 1");
    }
    d.width = *w;
    if (peek() != '.') fail(std::string("missing '.d' after ") + letter + std::to_string(*w));
    take();
    const std::optional<int> digits = number(kMaxCount, "digit count");
    if (!digits) fail("missing digit count after '.'");
    d.digits = *digits;
    if (letter == 'E' && peek() == 'E') {
      take();
      skipBlanks();
      const std::size_t start = pos_;
      const std::optional<int> e = number(kMaxCount, "exponent digit count");
      if (!e) fail("missing exponent digit count after 'E'");
      if (*e < 1) {
        pos_ = start;
        fail("exponent digit count must be at least 1");
      }
      d.exponentDigits = *e;
    }
    return d;
  }

  // 'text', where two apostrophes in a row stand for one.
  Descriptor parseLiteral() {
    const std::size_t start = pos_;
    ++pos_;  // opening apostrophe
    Descriptor d = descriptor(DescriptorKind::Literal);
    for (;;) {
      if (pos_ >= text_.size()) {
        pos_ = start;
        fail("unterminated literal");
      }
      const char c = text_[pos_++];
      if (c != '\'') {
        d.text += c;
      } else if (pos_ < text_.size() && text_[pos_] == '\'') {
        d.text += '\'';
        ++pos_;
      } else {
        return d;
      }
    }
  }
};

}  // namespace

FormatSpec parseFormatSpec(std::string_view text) {
  return Parser(text).parse();
}

}  // namespace textio
