// Integer value texts of free-form input: an optional sign and decimal digits, read in 32-bit
// arithmetic that wraps around instead of reporting an overflow.
#pragma once

#include <cstdint>
#include <string_view>

namespace textio {

// Digits accumulated modulo 2^32 with the sign applied, seen as a 32-bit signed value
// (2147483648 gives -2147483648, 4294967299 gives 3).
inline std::int32_t wrappedInt32(std::uint32_t magnitude, bool negative) {
  const std::uint32_t bits = negative ? 0u - magnitude : magnitude;
  // Unsigned to signed conversion is reduction modulo 2^32 (defined since C++20).
  return static_cast<std::int32_t>(bits);
}

// An optional "+" or "-" followed by decimal digits only; a sign alone is accepted.
bool isValidIntegerText(std::string_view text);
// The value of a text that passed the check; a sign alone (or nothing) gives 0.
std::int32_t convertIntegerText(std::string_view text);

}  // namespace textio
