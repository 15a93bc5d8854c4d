#include "scattering/consumers/table_values.hpp"

#include "scattering/arith/nan_order.hpp"

namespace scattering {

namespace {

// Every NaN from the first operand of its product or sum, as written (nan_order.hpp).

// |z|^2 = z_r z_r + z_i z_i.
template <class T>
T modulusSquared(Complex<T> z) {
  return sumNaNFirst(z.re * z.re, z.im * z.im);
}

// Re(S_2 conj S_1) = b_r a_r + b_i a_i.
template <class T>
T realOfProduct(Complex<T> S_1, Complex<T> S_2) {
  return sumNaNFirst(productNaNFirst(S_2.re, S_1.re), productNaNFirst(S_2.im, S_1.im));
}

// Im(S_2 conj S_1) = b_i a_r - b_r a_i.
template <class T>
T imagOfProduct(Complex<T> S_1, Complex<T> S_2) {
  return productNaNFirst(S_2.im, S_1.re) - productNaNFirst(S_2.re, S_1.im);
}

// -(S12/S11): the quotient is negated as computed, since a compiler may otherwise fold -(a/b)
// into (-a)/b, which gives the NaN of 0/0 the other sign.
template <class T>
T polarisation(T S11, T S12) {
  return -opaque(S12 / S11);
}

}  // namespace

template <class T>
TableValuesOf<T> tableValues(Complex<T> S_1, Complex<T> S_2) {
  TableValuesOf<T> t;
  const T q1 = modulusSquared(S_1), q2 = modulusSquared(S_2);
  t.S11 = T(0.5) * sumNaNFirst(q1, q2);
  t.S12 = T(0.5) * (q2 - q1);
  t.S33 = realOfProduct(S_1, S_2);
  t.S34 = imagOfProduct(S_1, S_2);
  t.P = polarisation(t.S11, t.S12);
  return t;
}

TableValuesOf<double> tableValues(Complex64 S_1, Complex64 S_2, double S12, double S34) {
  TableValuesOf<double> t;
  t.S11 = 0.5 * sumNaNFirst(modulusSquared(S_1), modulusSquared(S_2));
  t.S12 = S12;
  t.S33 = realOfProduct(S_1, S_2);
  t.S34 = S34;
  t.P = polarisation(t.S11, t.S12);
  return t;
}

CrossTerms crossTerms(Complex64 S_1, Complex64 S_2) {
  return {0.5 * (modulusSquared(S_2) - modulusSquared(S_1)), imagOfProduct(S_1, S_2)};
}

template TableValuesOf<float> tableValues(Complex32, Complex32);
template TableValuesOf<double> tableValues(Complex64, Complex64);

}  // namespace scattering
