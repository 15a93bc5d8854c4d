// The logarithmic derivative D_n(m x) = psi_n'(m x) / psi_n(m x), by downward recurrence.
#pragma once

#include <cstdint>

#include "scattering/complex.hpp"
#include "scattering/nan_order.hpp"

namespace scattering {

// Fills D[1 .. nstart] from D_nstart = 0 down to D_1:
//   D_{n-1} = n/(m x) - 1/(D_n + n/(m x)),  n = nstart .. 2.
// O: whether the sum D_n + n/(m x) keeps the NaN of its first operand (nan_order.hpp).
template <NaNOrder O>
void logDerivativeDownward(Complex64 mx, std::int32_t nstart, Complex64* D);

extern template void logDerivativeDownward<NaNOrder::Free>(Complex64, std::int32_t, Complex64*);
extern template void logDerivativeDownward<NaNOrder::Ordered>(Complex64, std::int32_t, Complex64*);

}  // namespace scattering
