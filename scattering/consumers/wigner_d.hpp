// The Wigner d-functions d^l_00, d^l_22, d^l_{2,-2} and d^l_02 of the matrix expansion, carried in
// t = 1 - cos theta so that they keep their digits near the forward direction.
//
// Each is written d^l_mn(theta) = w_mn(theta) v_l q_l(t): w_mn a factor of theta alone
// (1, cos^4(theta/2), sin^4(theta/2) and sin^2(theta)/4), v_l a factor of l alone (1, 1,
// C(l+2, 4) and sqrt((l+2)(l+1)l(l-1))/2) and q_l a polynomial in cos theta with q_l = 1 at
// theta = 0. The three-term recurrence of the d-functions in l, with v_l taken out, becomes
//   e_{l+1} = beta_l e_l - alpha_l t q_l,   q_{l+1} = q_l + e_{l+1}
// (e_l = q_l - q_{l-1}), from q = 1, e = 0 at the first order (l = 0, or 2): no step subtracts two
// values near 1, and at theta = 0 every q_l is exactly 1. The rational alpha_l, beta_l are
//   (0,0):   (2l+1)/(l+1),              l/(l+1)
//   (2,2):   (2l+1)(l+1)/((l-1)(l+3)),   (l+1)(l-2)(l+2)/(l(l-1)(l+3))
//   (2,-2):  (2l+1)(l+1)/(l+3)^2,        (l+1)(l-2)^2/(l(l+3)^2)
//   (0,2):   (2l+1)/(l+3),               (l-2)/(l+3)
// each numerator and denominator a product of integers (exact in binary64 while below 2^53, up to
// l = 2e5), then divided once.
#pragma once

#include <cstddef>
#include <vector>

namespace scattering {

// The four families, in the order of the tables.
enum WignerFamily : int { kD00 = 0, kD22 = 1, kD2m2 = 2, kD02 = 3, kWignerFamilies = 4 };

// The first order of each family.
inline constexpr int kWignerFirstOrder[kWignerFamilies] = {0, 2, 2, 2};

// alpha_l and beta_l of each family for l = 0 .. highest (entries below a family's first order
// are 0), and v_l.
struct WignerTables {
  std::vector<double> alpha[kWignerFamilies];
  std::vector<double> beta[kWignerFamilies];
  std::vector<double> v2m2;  // C(l+2, 4)
  std::vector<double> v02;   // sqrt((l+2)(l+1)l(l-1))/2
};

// The tables for the orders 0 .. highest.
WignerTables wignerTables(long long highest);

// The theta factors w_mn of one angle, from t = 1 - cos theta (0 <= t <= 2).
struct WignerFactors {
  double c4;   // cos^4(theta/2) = (1 - t/2)^2
  double s4;   // sin^4(theta/2) = (t/2)^2
  double p02;  // sin^2(theta)/4 = t (2 - t)/4
};
WignerFactors wignerFactors(double t);

// t = 1 - cos theta = 2 sin^2(theta/2) of an angle theta in radians, with its full relative
// precision near 0.
double oneMinusCos(double theta);

}  // namespace scattering
