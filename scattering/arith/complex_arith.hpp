// The complex operations whose rounding the results depend on, written out step by step so that
// every operation is rounded in the precision of its operands and in this order. Each takes the
// NaN order O of its caller (nan_order.hpp), with no default: in the Ordered form a product or sum
// of two values that may both be NaN takes the NaN of its first operand; Free gives the same bits
// whenever no operand is a NaN.
#pragma once

#include <cmath>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"

namespace scattering {

// (a + i b) / (u + i v) by Smith's method. The branch on the larger part of the divisor keeps the
// ratio r at most 1 in magnitude; ties take the second branch.
template <NaNOrder O, class T>
inline Complex<T> smithQuotient(Complex<T> dividend, Complex<T> divisor) {
  const T a = dividend.re, b = dividend.im, u = divisor.re, v = divisor.im;
  if (std::fabs(u) > std::fabs(v)) {
    const T r = v / u;
    const T den = sumIn<O>(u, productIn<O>(v, r));
    return {sumIn<O>(a, productIn<O>(b, r)) / den, (b - productIn<O>(a, r)) / den};
  }
  const T r = u / v;
  const T den = sumIn<O>(productIn<O>(u, r), v);
  return {sumIn<O>(productIn<O>(a, r), b) / den, (productIn<O>(b, r) - a) / den};
}

// |u + i v| = |L| sqrt(1 + (S/L)^2), L the part of larger magnitude (the imaginary part on a tie);
// 0 for (0, 0). Scaling by L avoids overflow and underflow of the squares.
template <NaNOrder O, class T>
inline T scaledModulus(Complex<T> z) {
  if (z.re == T(0) && z.im == T(0)) return T(0);
  const bool reIsLarger = std::fabs(z.re) > std::fabs(z.im);
  const T L = reIsLarger ? z.re : z.im;
  const T S = reIsLarger ? z.im : z.re;
  const T s = S / L;
  return productIn<O>(std::fabs(L), std::sqrt(T(1) + s * s));
}

// z * (c, 0) as a full complex product: (z.re c - z.im 0, z.re 0 + z.im c). The products with 0
// decide the result for infinite and NaN parts. In the Ordered form the product z.im 0 is kept
// from the compiler, which may otherwise turn the difference into the sum z.re c + z.im (-0) and
// swap its operands.
template <NaNOrder O, class T>
inline Complex<T> timesReal(Complex<T> z, T c) {
  if constexpr (O == NaNOrder::Ordered) {
    return {productNaNFirst(z.re, c) - opaque(z.im * T(0)),
            sumNaNFirst(z.re * T(0), productNaNFirst(z.im, c))};
  }
  return {z.re * c - z.im * T(0), z.re * T(0) + z.im * c};
}

// z * w as a full complex product.
template <NaNOrder O, class T>
inline Complex<T> times(Complex<T> z, Complex<T> w) {
  return {productIn<O>(z.re, w.re) - productIn<O>(z.im, w.im),
          sumIn<O>(productIn<O>(z.re, w.im), productIn<O>(z.im, w.re))};
}

}  // namespace scattering
