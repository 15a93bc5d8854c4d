// The logarithmic derivative D_n(z) = psi_n'(z) / psi_n(z), by downward recurrence: of the
// complex m x, and of a real x.
#pragma once

#include <cstdint>
#include <span>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"

namespace scattering {

// Fills D[1 .. nstart] from D_nstart = 0 down to D_1:
//   D_{n-1} = n/(m x) - 1/(D_n + n/(m x)),  n = nstart .. 2.
// O: whether the sum D_n + n/(m x) keeps the NaN of its first operand (nan_order.hpp).
template <NaNOrder O>
void logDerivativeDownward(Complex64 mx, std::int32_t nstart, Complex64* D);

extern template void logDerivativeDownward<NaNOrder::Free>(Complex64, std::int32_t, Complex64*);
extern template void logDerivativeDownward<NaNOrder::Ordered>(Complex64, std::int32_t, Complex64*);

// logDerivativeDownward<O>(mx, nstart, D) and realLogDerivativeKept(x, nstart, nlow, ntop, d)
// (below) in one loop, each with its own bits: the one's steps overlap the other's quotients.
template <NaNOrder O>
void logDerivativeDownwardWithReal(Complex64 mx, std::int32_t nstart, Complex64* D, double x,
                                   std::int32_t nlow, std::int32_t ntop, double* d);

extern template void logDerivativeDownwardWithReal<NaNOrder::Free>(Complex64, std::int32_t,
                                                                   Complex64*, double, std::int32_t,
                                                                   std::int32_t, double*);
extern template void logDerivativeDownwardWithReal<NaNOrder::Ordered>(Complex64, std::int32_t,
                                                                      Complex64*, double,
                                                                      std::int32_t, std::int32_t,
                                                                      double*);

// The same recurrence for every mx[j] into D[j][1 .. nstart], each with the bits
// logDerivativeDownward<O> gives it, computed side by side.
template <NaNOrder O>
void logDerivativesDownward(std::span<const Complex64> mx, std::int32_t nstart,
                            std::span<Complex64* const> D);

extern template void logDerivativesDownward<NaNOrder::Free>(std::span<const Complex64>,
                                                            std::int32_t,
                                                            std::span<Complex64* const>);
extern template void logDerivativesDownward<NaNOrder::Ordered>(std::span<const Complex64>,
                                                               std::int32_t,
                                                               std::span<Complex64* const>);

// D_n(x) of a real x > 0 in d[nlow .. nstart], from D_nstart = 0 down to D_nlow:
//   D_{n-1} = n/x - 1/(D_n + n/x),  n = nstart .. nlow+1.
// Above n = x, where psi_n(x) falls off, the recurrence gains accuracy with every step.
void realLogDerivativeDownward(double x, std::int32_t nstart, std::int32_t nlow, double* d);

// The same recurrence from D_nstart = 0, keeping only D_n, n = nlow .. ntop (ntop <= nstart), in
// d[n - nlow]: the bits of realLogDerivativeDownward in ntop - nlow + 1 values.
void realLogDerivativeKept(double x, std::int32_t nstart, std::int32_t nlow, std::int32_t ntop,
                           double* d);

}  // namespace scattering
