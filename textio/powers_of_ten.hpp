// The powers of ten that both directions of conversion scale by: the digits of a binary value
// (decimal_digits) and the value of a typed real (real_text).
#pragma once

#include <cstdint>

namespace textio {

// 10^m by binary powering in binary64, lowest bit first; each product rounded (1 for m = 0).
double powerOfTen(std::uint32_t m);

}  // namespace textio
