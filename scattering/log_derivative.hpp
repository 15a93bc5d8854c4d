// The logarithmic derivative D_n(m x) = psi_n'(m x) / psi_n(m x), by downward recurrence.
#pragma once

#include <cstdint>

#include "scattering/complex.hpp"

namespace scattering {

// Fills D[1 .. nstart] from D_nstart = 0 down to D_1:
//   D_{n-1} = n/(m x) - 1/(D_n + n/(m x)),  n = nstart .. 2.
void logDerivativeDownward(Complex64 mx, std::int32_t nstart, Complex64* D);

}  // namespace scattering
