#include "textio/integer_text.hpp"

#include "textio/character_classes.hpp"

namespace textio {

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

bool isValidIntegerText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && isSign(text[i])) ++i;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
  }
  return true;
}

std::int32_t convertIntegerText(std::string_view text) {
  std::size_t i = 0;
  return scanWrappedInteger(text, i);
}

}  // namespace textio
