#include "textio/integer_text.hpp"

#include "textio/character_classes.hpp"

namespace textio {
namespace {

// Unsigned to signed conversion is reduction modulo 2^32 (defined since C++20).
std::int32_t wrappedInt32(std::uint32_t magnitude, bool negative) {
  const std::uint32_t bits = negative ? 0u - magnitude : magnitude;
  return static_cast<std::int32_t>(bits);
}

}  // namespace

std::int32_t scanWrappedInteger(std::string_view text, std::size_t& i) {
  bool negative = false;
  if (i < text.size() && isSign(text[i])) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t magnitude = 0;  // the digits so far, modulo 2^32
  for (; i < text.size() && isDigit(text[i]); ++i) {
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(digitValue(text[i]));
  }
  return wrappedInt32(magnitude, negative);
}

IntegerText parseIntegerText(std::string_view text) {
  std::size_t i = 0;
  const std::int32_t value = scanWrappedInteger(text, i);
  return {i == text.size(), value};
}

}  // namespace textio
