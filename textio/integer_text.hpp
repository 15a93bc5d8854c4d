// Decimal texts of 32-bit integers: read from free-form input in arithmetic that wraps around
// instead of reporting an overflow, and written without leading zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textio {

// An optional "+" or "-" and the decimal digits after it, from text[i] on: the digits accumulated
// modulo 2^32 with the sign applied, seen as a 32-bit signed value (2147483648 gives
// -2147483648, 4294967299 gives 3). i is left at the first character that does not fit; no
// digits give 0.
std::int32_t scanWrappedInteger(std::string_view text, std::size_t& i);

// An integer's text read in one pass (the integer answers of the dialogue).
struct IntegerText {
  bool valid;          // an optional "+" or "-" followed by decimal digits only (a sign alone too)
  std::int32_t value;  // as scanWrappedInteger reads it; 0 for a sign alone or nothing
};

IntegerText parseIntegerText(std::string_view text);

// |value| in unsigned arithmetic, so that -2147483648 needs no signed negation.
constexpr std::uint32_t magnitudeOf(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return value < 0 ? 0u - bits : bits;
}

// The decimal digits of a 32-bit magnitude, without leading zeros ("0" for zero).
class MagnitudeText {
 public:
  static constexpr std::size_t kMaxDigits = 10;

  explicit constexpr MagnitudeText(std::uint32_t magnitude) {
    do {
      chars_[--first_] = static_cast<char>('0' + magnitude % 10u);
      magnitude /= 10u;
    } while (magnitude != 0u);
  }

  constexpr std::string_view digits() const { return {chars_.data() + first_, size()}; }
  constexpr std::size_t size() const { return kMaxDigits - first_; }

 private:
  std::array<char, kMaxDigits> chars_{};
  std::size_t first_ = kMaxDigits;  // the first digit; the digits fill the end of chars_
};

}  // namespace textio
