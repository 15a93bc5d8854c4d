// The complex operations whose rounding the results depend on, written out step by step so that
// every operation is rounded in the precision of its operands and in this order. A product or
// sum of two values that may both be NaN takes the NaN of its first operand (nan_order.hpp).
#pragma once

#include <cmath>

#include "scattering/complex.hpp"
#include "scattering/nan_order.hpp"

namespace scattering {

// (a + i b) / (u + i v) by Smith's method. The branch on the larger part of the divisor keeps the
// ratio r at most 1 in magnitude; ties take the second branch.
template <class T>
inline Complex<T> smithQuotient(Complex<T> dividend, Complex<T> divisor) {
  const T a = dividend.re, b = dividend.im, u = divisor.re, v = divisor.im;
  if (std::fabs(u) > std::fabs(v)) {
    const T r = v / u;
    const T den = sumNaNFirst(u, productNaNFirst(v, r));
    return {sumNaNFirst(a, productNaNFirst(b, r)) / den, (b - productNaNFirst(a, r)) / den};
  }
  const T r = u / v;
  const T den = sumNaNFirst(productNaNFirst(u, r), v);
  return {sumNaNFirst(productNaNFirst(a, r), b) / den, (productNaNFirst(b, r) - a) / den};
}

// |u + i v| = |L| sqrt(1 + (S/L)^2), L the part of larger magnitude (the imaginary part on a tie);
// 0 for (0, 0). Scaling by L avoids overflow and underflow of the squares.
template <class T>
inline T scaledModulus(Complex<T> z) {
  if (z.re == T(0) && z.im == T(0)) return T(0);
  const bool reIsLarger = std::fabs(z.re) > std::fabs(z.im);
  const T L = reIsLarger ? z.re : z.im;
  const T S = reIsLarger ? z.im : z.re;
  const T s = S / L;
  return productNaNFirst(std::fabs(L), std::sqrt(T(1) + s * s));
}

// z * (c, 0) as a full complex product: (z.re c - z.im 0, z.re 0 + z.im c). The products with 0
// decide the result for infinite and NaN parts. The product z.im 0 is kept from the compiler,
// which may otherwise turn the difference into the sum z.re c + z.im (-0) and swap its operands.
template <class T>
inline Complex<T> timesReal(Complex<T> z, T c) {
  return {productNaNFirst(z.re, c) - opaque(z.im * T(0)),
          sumNaNFirst(z.re * T(0), productNaNFirst(z.im, c))};
}

// z * w as a full complex product.
template <class T>
inline Complex<T> times(Complex<T> z, Complex<T> w) {
  return {productNaNFirst(z.re, w.re) - productNaNFirst(z.im, w.im),
          sumNaNFirst(productNaNFirst(z.re, w.im), productNaNFirst(z.im, w.re))};
}

}  // namespace scattering
