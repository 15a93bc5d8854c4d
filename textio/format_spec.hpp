// Stored format texts, parsed once into descriptors that a formatted write walks.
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

}  // namespace textio
