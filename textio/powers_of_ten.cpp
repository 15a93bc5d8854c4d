// Powers of ten by binary powering, made once for every exponent a conversion can need.
#include "textio/powers_of_ten.hpp"

#include <array>

namespace textio {
namespace {

double binaryPoweredTen(std::uint32_t m) {
  if (m == 0) return 1.0;
  double p = 10.0;  // 10^(2^i) for the bit i being looked at
  double f = 1.0;   // product of the powers of the set bits below it
  while (m > 1) {   // every bit except the highest set one
    if ((m & 1U) != 0) f = f * p;
    p = p * p;
    m >>= 1U;
  }
  return f * p;
}

// Every power a binary32 or binary64 value or a typed real can need, made once by the same
// powering: 10^309 and above are infinite.
constexpr std::uint32_t kPowerTableSize = 330;

}  // namespace

double powerOfTen(std::uint32_t m) {
  static const std::array<double, kPowerTableSize> table = [] {
    std::array<double, kPowerTableSize> powers{};
    for (std::uint32_t i = 0; i < kPowerTableSize; ++i)
      powers[i] = binaryPoweredTen(i);
    return powers;
  }();
  return m < kPowerTableSize ? table[m] : binaryPoweredTen(m);
}

}  // namespace textio
