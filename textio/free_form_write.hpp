// Free-form writes: the prompts and messages the program writes without a format, one record per
// write.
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

// The record text of a free-form write (without its line end): a leading blank, texts joined as
// they stand, integers and the real item each with their own leading blanks.
std::string formatFreeForm(std::initializer_list<FreeFormItem> items);
// Builds the record and hands it to writeRecord.
void writeFreeForm(Unit unit, std::initializer_list<FreeFormItem> items);

}  // namespace textio
