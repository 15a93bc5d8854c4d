// Single binary32 operations for the expected values of the driver tests. Each one is carried out
// on the operands widened to binary64 and rounded once to binary32: for +, -, *, / and sqrt of
// binary32 operands that gives the correctly rounded binary32 result, so the expected values come
// from arithmetic of their own and not from the program's float expressions.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "scattering/arith/complex.hpp"

namespace driver_test {

inline float add(float a, float b) {
  return static_cast<float>(static_cast<double>(a) + static_cast<double>(b));
}
inline float sub(float a, float b) {
  return static_cast<float>(static_cast<double>(a) - static_cast<double>(b));
}
inline float mul(float a, float b) {
  return static_cast<float>(static_cast<double>(a) * static_cast<double>(b));
}
inline float div(float a, float b) {
  return static_cast<float>(static_cast<double>(a) / static_cast<double>(b));
}
inline float root(float a) {
  return static_cast<float>(std::sqrt(static_cast<double>(a)));
}
inline float magnitude(float a) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) & 0x7FFF'FFFFu);
}

inline std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

// Equal bit for bit; two NaNs count as equal whatever their sign and payload.
inline bool sameValue(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

// A complex value as "(re, im)" for failure messages.
inline std::string show(scattering::Complex32 z) {
  std::string text(1, '(');
  text += std::to_string(z.re);
  text += ", ";
  text += std::to_string(z.im);
  text += ')';
  return text;
}

}  // namespace driver_test
