// parseFormatSpec on arbitrary texts, and every accepted specification run through a formatted
// write with arbitrary binary32 values. The input is the text, then optionally a NUL byte and the
// values (four bytes each, little-endian bit patterns).
//
// A text is either rejected with a message or parses into descriptors that, written back in the
// canonical form of the language, parse into the same descriptors; a write gives records and
// never fails. A write without values gives one record per record end plus one, made of the
// literals with blanks for the skips between them.
//
// Pathological sizes are not run: specifications whose widths, digit counts or exponent digits
// exceed kMaxFieldSize, whose skips exceed kMaxSkip or whose repeat counts exceed kMaxRepeatRun
// are rejected by the target (the parser itself allows up to 32767 for each), and at most
// kMaxValues values are written.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.hpp"
#include "textio/format_spec.hpp"
#include "textio/formatted_write.hpp"

namespace {

using fuzzing::check;
using textio::Descriptor;
using textio::DescriptorKind;
using textio::FormatSpec;

constexpr std::size_t kMaxInput = 2048;
constexpr int kMaxFieldSize = 256;
constexpr int kMaxSkip = 1024;
constexpr int kMaxRepeatRun = 64;
constexpr std::size_t kMaxValues = 64;

bool isData(const Descriptor& d) {
  return d.kind == DescriptorKind::EField || d.kind == DescriptorKind::FField;
}

bool withinCaps(const FormatSpec& spec) {
  for (const Descriptor& d : spec.descriptors) {
    if (d.kind == DescriptorKind::Skip && d.count > kMaxSkip) return false;
    if (isData(d) && (d.count > kMaxRepeatRun || d.width > kMaxFieldSize ||
                      d.digits > kMaxFieldSize || d.exponentDigits > kMaxFieldSize)) {
      return false;
    }
  }
  return true;
}

// The canonical text of a parsed specification.
std::string canonicalText(const FormatSpec& spec) {
  std::string text = "(";
  for (const Descriptor& d : spec.descriptors) {
    if (text.size() > 1) text += ',';
    switch (d.kind) {
      case DescriptorKind::Literal:
        text += '\'';
        for (const char c : d.text)
          text += c == '\'' ? std::string("''") : std::string(1, c);
        text += '\'';
        break;
      case DescriptorKind::Skip:
        text += std::to_string(d.count) + "X";
        break;
      case DescriptorKind::RecordEnd:
        text += '/';
        break;
      case DescriptorKind::Scale:
        text += std::to_string(d.scale) + "P";
        break;
      case DescriptorKind::EField:
      case DescriptorKind::FField:
        text += std::to_string(d.count) + (d.kind == DescriptorKind::EField ? "E" : "F") +
                std::to_string(d.width) + "." + std::to_string(d.digits);
        if (d.kind == DescriptorKind::EField) text += "E" + std::to_string(d.exponentDigits);
        break;
    }
  }
  return text + ")";
}

bool sameDescriptors(const FormatSpec& a, const FormatSpec& b) {
  if (a.descriptors.size() != b.descriptors.size()) return false;
  for (std::size_t i = 0; i < a.descriptors.size(); ++i) {
    const Descriptor &x = a.descriptors[i], &y = b.descriptors[i];
    if (x.kind != y.kind || x.text != y.text || x.scale != y.scale) return false;
    if (x.kind == DescriptorKind::Skip && x.count != y.count) return false;
    if (isData(x) && (x.count != y.count || x.width != y.width || x.digits != y.digits ||
                      (x.kind == DescriptorKind::EField && x.exponentDigits != y.exponentDigits))) {
      return false;
    }
  }
  return true;
}

// The records of a write without values, from the rules for literals, skips and record ends.
std::vector<std::string> recordsWithoutValues(const FormatSpec& spec) {
  std::vector<std::string> records(1);
  std::size_t position = 0;
  for (const Descriptor& d : spec.descriptors) {
    if (isData(d)) break;
    if (d.kind == DescriptorKind::Literal && !d.text.empty()) {
      // Columns passed over by skips become blanks once a character follows them.
      records.back().append(position - records.back().size(), ' ');
      records.back() += d.text;
      position = records.back().size();
    } else if (d.kind == DescriptorKind::Skip) {
      position += static_cast<std::size_t>(d.count);
    } else if (d.kind == DescriptorKind::RecordEnd) {
      records.emplace_back();
      position = 0;
    }
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::setUpProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view text = input.substr(0, nul);
  const std::string_view valueBytes =
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  FormatSpec spec;
  try {
    spec = textio::parseFormatSpec(text);
  } catch (const textio::FormatSpecError& e) {
    check(std::strlen(e.what()) > 0, "a rejected text must say why");
    return 0;
  }
  if (!withinCaps(spec)) return -1;

  const std::string canonical = canonicalText(spec);
  try {
    check(sameDescriptors(spec, textio::parseFormatSpec(canonical)),
          "canonical text parses differently: " + canonical);
  } catch (const textio::FormatSpecError& e) {
    fuzzing::fail("canonical text rejected: " + canonical + ": " + e.what());
  }

  bool anyData = false;
  for (const Descriptor& d : spec.descriptors)
    anyData = anyData || isData(d);

  textio::FormattedWrite write(spec);
  std::size_t values = 0;
  for (; anyData && values < kMaxValues && (values + 1) * 4 <= valueBytes.size(); ++values) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, valueBytes.data() + values * 4, 4);
    write.putReal(std::bit_cast<float>(bits));
  }
  const std::vector<std::string>& records = write.finish();
  check(!records.empty(), "a write ends at least one record");
  if (values == 0)
    check(records == recordsWithoutValues(spec), "records of a write without values");
  return 0;
}
