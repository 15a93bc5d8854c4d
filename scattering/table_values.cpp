#include "scattering/table_values.hpp"

namespace scattering {

TableValues tableValues(Complex32 S_1, Complex32 S_2) {
  TableValues t;
  const float q1 = S_1.re * S_1.re + S_1.im * S_1.im;  // |S_1|^2
  const float q2 = S_2.re * S_2.re + S_2.im * S_2.im;  // |S_2|^2
  t.S11 = 0.5f * (q1 + q2);
  t.S12 = 0.5f * (q2 - q1);
  t.S33 = S_2.re * S_1.re + S_2.im * S_1.im;
  t.S34 = S_2.im * S_1.re - S_2.re * S_1.im;
  // The quotient goes through a volatile so that it is negated as computed: a compiler may
  // otherwise fold -(a/b) into (-a)/b, which gives the NaN of 0/0 the other sign.
  volatile float quotient = t.S12 / t.S11;
  t.P = -quotient;
  return t;
}

}  // namespace scattering
