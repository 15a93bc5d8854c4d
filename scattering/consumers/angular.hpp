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

// The orders of one term as the angular recurrences of the accurate form use them.
struct TermOrders {
  double n, nPlus1, twoNPlus1, invN;  // n, n+1, 2n+1 and 1/n
};

inline TermOrders termOrders(double n) {
  return {n, n + 1.0, 2.0 * n + 1.0, 1.0 / n};
}

// The values of one term as the accurate form uses them (the lanes read the same values).
struct AccurateTerm {
  TermOrders orders;
  double w, k;  // w_n and k = sigma w_n
  Complex64 a, b;
  Complex64 d;  // w_n (a_n - b_n), the weight of C = S_2 - S_1
  Complex64 p;  // -k (a_n + b_n), the weight of C = S_2 + S_1 at a mirror or flipped angle
};

// pi_n, tau_n and dd = tau_n - pi_n of one angle in the accurate form, at |mu|.
struct AngularValues {
  double pi, tau, dd;
};

// The accurate form's step at one angle of cosine mu (angular_tables.hpp): pi_n from piCur and
// r_n (difference form) or pi_{n-1} from slot, both advanced to n + 1; the lanes of
// angle_lane_kernel.hpp run the same operations.
inline AngularValues accurateStep(double mu, double& piCur, double& slot, const TermOrders& q) {
  const double mabs = mu < 0.0 ? -mu : mu;
  const double pi = piCur;
  AngularValues v;
  v.pi = pi;
  if (inDifferenceForm(mu)) {
    const double negS = -(1.0 - mabs);
    v.dd = negS * (slot + q.n * pi);  // tau_n - pi_n = -s (r_n + n pi_n)
    v.tau = pi + v.dd;
    slot = slot + q.twoNPlus1 * pi;                   // r_{n+1}
    piCur = pi + ((pi + pi) + negS * slot) * q.invN;  // pi_n + (2 pi_n - s r_{n+1}) / n
  } else {
    const double back = q.nPlus1 * slot;  // (n+1) pi_{n-1}
    v.tau = (q.n * mabs) * pi - back;
    piCur = ((q.twoNPlus1 * mabs) * pi - back) / q.n;
    v.dd = v.tau - pi;
    slot = pi;
  }
  return v;
}

// The term of a_n, b_n with weight w and mirror sign sigma.
AccurateTerm accurateTerm(double n, Complex64 a, Complex64 b, double w, double sigma);

// Term q in the accurate form (AngularForm::Accurate, angular_tables.hpp) on the scalar path,
// the same operations as the lanes (angle_lane_kernel.hpp). With r_n in piPrev where the
// difference form runs, tau_n - pi_n = dd:
//   A += c (a pi + f b tau),  B += c (f a tau + b pi),  C += e dd,
// with (c, f, e) = (w, 1, d) at an angle with mu >= 0 and (k, -1, p) where mu < 0 (the angle is
// then the mirror of |mu|); on the grid also the mirror sums
//   A' += k (a pi - b tau),  B' += k (b pi - a tau),  C' += p dd.
// The sums of C, where the difference form runs, are kept in tables.S12 (real part) and
// tables.S34 (imaginary part).
template <NaNOrder O>
void addAccurateTerm(const AngularTables& tables, AngleLayout layout, const AccurateTerm& q);

extern template void addAccurateTerm<NaNOrder::Free>(const AngularTables&, AngleLayout,
                                                     const AccurateTerm&);
extern template void addAccurateTerm<NaNOrder::Ordered>(const AngularTables&, AngleLayout,
                                                        const AccurateTerm&);

// Whether C at result index j of the layout is S_2 + S_1 (a mirror angle, or mu_j < 0) rather
// than S_2 - S_1.
inline bool sumsAtMirror(const AngularTables& t, AngleLayout layout, std::int32_t j) {
  return j >= layout.forward || t.mu[j] < 0.0;
}

// Replaces the sums of C in tables.S12 and tables.S34 by the matrix elements: where the difference
// form ran, with D = S_2 - S_1 and P = S_2 + S_1, one of them the sum C and the other B - A or
// A + B,
//   S12 = (D_r P_r + D_i P_i) / 2 = Re(D conj P) / 2,  S34 = (D_i P_r - D_r P_i) / 2,
// each sum of two values that may both be NaN keeping the first one's; elsewhere S12 and S34 of
// tableValues(A, B) (table_values.hpp).
void formCrossTerms(const AngularTables& tables, AngleLayout layout);

}  // namespace scattering
