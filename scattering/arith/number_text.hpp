// Numbers in the messages of the library's exceptions.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace scattering {

// The shortest text that reads back as v; "NaN" for any NaN.
inline std::string shortestText(double v) {
  if (std::isnan(v)) return "NaN";
  std::array<char, 32> text;
  const auto end = std::to_chars(text.data(), text.data() + text.size(), v).ptr;
  return std::string(text.data(), end);
}

}  // namespace scattering
