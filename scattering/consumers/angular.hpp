// The angular work of one series term on the scalar path: pi_n and tau_n at the forward angles, the
// amplitude sums at every angle of the layout (on the grid the backward half through the parity of
// pi_n and tau_n), and the upward step of pi_n.
#pragma once

#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angular_tables.hpp"

namespace scattering {

// One term n with coefficients a_n, b_n, weight w_n = (2n+1)/(n(n+1)) and the mirror sign sigma
// of this step (+1 for odd n, -1 for even n):
//   tau_n = n mu pi_n - (n+1) pi_{n-1}
//   A_j  += w_n (a_n pi_n + b_n tau_n),          B_j  += w_n (a_n tau_n + b_n pi_n)
//   A_j' += sigma w_n (a_n pi_n - b_n tau_n),    B_j' += sigma w_n (b_n pi_n - a_n tau_n)
//   pi_{n+1} = ((2n+1) mu pi_n - (n+1) pi_{n-1}) / n
// with j' the mirror angle 180 - theta_j (only when layout.mirror). O: whether each sum of two
// values that may both be NaN keeps the NaN of its first operand (nan_order.hpp).
template <NaNOrder O>
void addAngularTerm(const AngularTables& tables, AngleLayout layout, double n, Complex64 a,
                    Complex64 b, double w, double sigma);

extern template void addAngularTerm<NaNOrder::Free>(const AngularTables&, AngleLayout, double,
                                                    Complex64, Complex64, double, double);
extern template void addAngularTerm<NaNOrder::Ordered>(const AngularTables&, AngleLayout, double,
                                                       Complex64, Complex64, double, double);

}  // namespace scattering
