// The complex steps of the layered sphere's recurrences, each in the careful NaN order (the
// layered source has no fast form to retry from), and the exponentials of its starting ratios.
#pragma once

#include <cmath>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"

namespace scattering::layered {

inline constexpr NaNOrder kOrder = NaNOrder::Ordered;

inline Complex64 plus(Complex64 a, Complex64 b) {
  return {a.re + b.re, a.im + b.im};
}
inline Complex64 minus(Complex64 a, Complex64 b) {
  return {a.re - b.re, a.im - b.im};
}
inline Complex64 negated(Complex64 z) {
  return {-z.re, -z.im};
}
inline Complex64 product(Complex64 a, Complex64 b) {
  return times<kOrder>(a, b);
}
inline Complex64 quotient(Complex64 a, Complex64 b) {
  return smithQuotient<kOrder>(a, b);
}
inline double modulus(Complex64 z) {
  return scaledModulus<kOrder>(z);
}

// exp(2iz) - 1 for Im z >= 0, without cancellation near z = 0:
// Re = expm1(-2b) cos 2a - 2 sin^2 a, Im = exp(-2b) sin 2a.
inline Complex64 exp2izMinusOne(Complex64 z) {
  const double s = std::sin(z.re);
  return {std::expm1(-2.0 * z.im) * std::cos(2.0 * z.re) - 2.0 * (s * s),
          std::exp(-2.0 * z.im) * std::sin(2.0 * z.re)};
}

// exp(i w).
inline Complex64 expI(Complex64 w) {
  const double r = std::exp(-w.im);
  return {r * std::cos(w.re), r * std::sin(w.re)};
}

}  // namespace scattering::layered
