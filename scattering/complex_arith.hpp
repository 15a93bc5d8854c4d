// The complex operations whose rounding the results depend on, written out step by step so that
// every operation is rounded in the precision of its operands and in this order.
#pragma once

#include <cmath>

#include "scattering/complex.hpp"

namespace scattering {

// (a + i b) / (u + i v) by Smith's method. The branch on the larger part of the divisor keeps the
// ratio r at most 1 in magnitude; ties take the second branch.
template <class T>
inline Complex<T> smithQuotient(Complex<T> dividend, Complex<T> divisor) {
  const T a = dividend.re, b = dividend.im, u = divisor.re, v = divisor.im;
  if (std::fabs(u) > std::fabs(v)) {
    const T r = v / u;
    const T den = u + v * r;
    return {(a + b * r) / den, (b - a * r) / den};
  }
  const T r = u / v;
  const T den = u * r + v;
  return {(a * r + b) / den, (b * r - a) / den};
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
  return std::fabs(L) * std::sqrt(T(1) + s * s);
}

// z * (c, 0) as a full complex product: (z.re c - z.im 0, z.re 0 + z.im c). The products with 0
// decide the result for infinite and NaN parts.
template <class T>
inline Complex<T> timesReal(Complex<T> z, T c) {
  return {z.re * c - z.im * T(0), z.re * T(0) + z.im * c};
}

// z * w as a full complex product.
template <class T>
inline Complex<T> times(Complex<T> z, Complex<T> w) {
  return {z.re * w.re - z.im * w.im, z.re * w.im + z.im * w.re};
}

}  // namespace scattering
