#include "scattering/consumers/table_values.hpp"

#include "scattering/arith/nan_order.hpp"

namespace scattering {

template <class T>
TableValuesOf<T> tableValues(Complex<T> S_1, Complex<T> S_2) {
  TableValuesOf<T> t;
  // Every NaN from the first operand of its product or sum, as written (nan_order.hpp).
  const T q1 = sumNaNFirst(S_1.re * S_1.re, S_1.im * S_1.im);  // |S_1|^2
  const T q2 = sumNaNFirst(S_2.re * S_2.re, S_2.im * S_2.im);  // |S_2|^2
  t.S11 = T(0.5) * sumNaNFirst(q1, q2);
  t.S12 = T(0.5) * (q2 - q1);
  t.S33 = sumNaNFirst(productNaNFirst(S_2.re, S_1.re), productNaNFirst(S_2.im, S_1.im));
  t.S34 = productNaNFirst(S_2.im, S_1.re) - productNaNFirst(S_2.re, S_1.im);
  // The quotient is negated as computed: a compiler may otherwise fold -(a/b) into (-a)/b, which
  // gives the NaN of 0/0 the other sign.
  t.P = -opaque(t.S12 / t.S11);
  return t;
}

TableValuesOf<double> tableValues(Complex64 S_1, Complex64 S_2, double S12, double S34) {
  TableValuesOf<double> t = tableValues(S_1, S_2);
  t.S12 = S12;
  t.S34 = S34;
  t.P = -opaque(t.S12 / t.S11);
  return t;
}

template TableValuesOf<float> tableValues(Complex32, Complex32);
template TableValuesOf<double> tableValues(Complex64, Complex64);

}  // namespace scattering
