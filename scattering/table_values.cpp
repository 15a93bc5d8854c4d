#include "scattering/table_values.hpp"

#include "scattering/nan_order.hpp"

namespace scattering {

TableValues tableValues(Complex32 S_1, Complex32 S_2) {
  TableValues t;
  // Every NaN from the first operand of its product or sum, as written (nan_order.hpp).
  const float q1 = sumNaNFirst(S_1.re * S_1.re, S_1.im * S_1.im);  // |S_1|^2
  const float q2 = sumNaNFirst(S_2.re * S_2.re, S_2.im * S_2.im);  // |S_2|^2
  t.S11 = 0.5f * sumNaNFirst(q1, q2);
  t.S12 = 0.5f * (q2 - q1);
  t.S33 = sumNaNFirst(productNaNFirst(S_2.re, S_1.re), productNaNFirst(S_2.im, S_1.im));
  t.S34 = productNaNFirst(S_2.im, S_1.re) - productNaNFirst(S_2.re, S_1.im);
  // The quotient is negated as computed: a compiler may otherwise fold -(a/b) into (-a)/b, which
  // gives the NaN of 0/0 the other sign.
  t.P = -opaque(t.S12 / t.S11);
  return t;
}

}  // namespace scattering
