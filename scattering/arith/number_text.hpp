// Numbers in the messages of the library's exceptions.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <complex>
#include <string>

namespace scattering {

// The shortest text that reads back as v; "NaN" for any NaN.
inline std::string shortestText(double v) {
  if (std::isnan(v)) return "NaN";
  std::array<char, 32> text;
  const auto end = std::to_chars(text.data(), text.data() + text.size(), v).ptr;
  return std::string(text.data(), end);
}

// A complex index as "n+ki" (or "n-ki"), each part in its shortest text.
inline std::string indexText(std::complex<double> m) {
  return shortestText(m.real()) + (std::signbit(m.imag()) ? "" : "+") + shortestText(m.imag()) +
         "i";
}

}  // namespace scattering
