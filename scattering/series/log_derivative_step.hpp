// One step of the downward recurrence of D_n(m x), written once for the whole table and for the
// segments of a streamed one: D_{k-1} = k/(m x) - 1/(D_k + k/(m x)).
#pragma once

#include <cmath>
#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"

namespace scattering {

// The quotient n/(m x) by Smith's method, its branch and the divisor's ratio chosen once: they
// depend on m x alone.
struct InverseOf {
  bool reIsLarger;
  double ratio;
  double denominator;
};

inline InverseOf inverseOf(Complex64 mx) {
  InverseOf v;
  v.reIsLarger = std::fabs(mx.re) > std::fabs(mx.im);
  v.ratio = v.reIsLarger ? mx.im / mx.re : mx.re / mx.im;
  v.denominator = v.reIsLarger ? sumNaNFirst(mx.re, productNaNFirst(mx.im, v.ratio))
                               : sumNaNFirst(productNaNFirst(mx.re, v.ratio), mx.im);
  return v;
}

// D_{k-1} from D_k.
template <NaNOrder O>
inline Complex64 stepDown(const InverseOf& v, std::int32_t k, Complex64 d) {
  const double n = static_cast<double>(k);
  // q = n / (m x). Each imaginary part is the negated quotient, as computed, kept on both sides:
  // a compiler may otherwise fold -(a/b) into (-a)/b, which gives a NaN divisor's NaN the other
  // sign, or q.im - v into -(a/b + v), whose operands it may swap.
  Complex64 q;
  if (v.reIsLarger) {
    q = {n / v.denominator, opaque(-opaque((n * v.ratio) / v.denominator))};
  } else {
    q = {(n * v.ratio) / v.denominator, opaque(-opaque(n / v.denominator))};
  }
  const Complex64 z = {sumIn<O>(d.re, q.re), sumIn<O>(d.im, q.im)};
  const Complex64 inverse = smithQuotient<O>(Complex64{1.0, 0.0}, z);
  return {q.re - inverse.re, q.im - inverse.im};
}

}  // namespace scattering
