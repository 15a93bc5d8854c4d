// An independent, slow Mie calculation in extended precision for checking the scattering routine:
// D_n from a start far above the series, Riccati-Bessel functions and sums in long double, and the
// angular functions evaluated directly at every angle (no use of their parity).
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace reference {

using Real = long double;
using Cplx = std::complex<Real>;

struct MieResult {
  Real Qext = 0, Qsca = 0, Qbk = 0, g = 0;
  std::vector<Cplx> S1, S2;  // at the angles asked for
};

// The caller picks the series length, and x and m must be nonzero since both are divided by.
// Coefficient arrays keep slot 0 unused, so a[n] is the term of order n.
inline MieResult mie(Real x, Cplx m, int terms, const std::vector<Real>& anglesDegrees) {
  const Cplx mx = m * x;
  // For x = 10, m = 1.5 and 30 terms, |mx| = 15 and the start is 30 + 16 + 15 + 200 + 49 = 310.
  const int start = terms + 16 + static_cast<int>(std::abs(mx)) + 200 +
                    static_cast<int>(20 * std::cbrt(std::abs(mx)));
  std::vector<Cplx> D(start + 1, Cplx(0));
  // The recurrence runs downward because errors shrink in that direction, so the arbitrary zero at
  // D[start] has faded by the orders used.
  for (int n = start; n >= 2; --n) {
    const Cplx q = Real(n) / mx;
    D[n - 1] = q - Real(1) / (D[n] + q);
  }
  std::vector<Cplx> a(terms + 1), b(terms + 1);
  // These are orders 0 and -1, so the first pass gives psi_1 = sin x / x - cos x.
  Real psiPrev = std::sin(x), psiPrev2 = std::cos(x);
  Real chiPrev = std::cos(x), chiPrev2 = -std::sin(x);
  for (int n = 1; n <= terms; ++n) {
    const Real psi = (2 * n - 1) * psiPrev / x - psiPrev2;
    const Real chi = (2 * n - 1) * chiPrev / x - chiPrev2;
    const Cplx xi(psi, -chi), xiPrev(psiPrev, -chiPrev);
    const Cplx ta = D[n] / m + Real(n) / x;
    const Cplx tb = m * D[n] + Real(n) / x;
    a[n] = (ta * psi - psiPrev) / (ta * xi - xiPrev);
    b[n] = (tb * psi - psiPrev) / (tb * xi - xiPrev);
    psiPrev2 = psiPrev;
    psiPrev = psi;
    chiPrev2 = chiPrev;
    chiPrev = chi;
  }
  MieResult r;
  Real Q = 0, G = 0, ext = 0;
  Cplx back = 0;
  for (int n = 1; n <= terms; ++n) {
    Q += (2 * n + 1) * (std::norm(a[n]) + std::norm(b[n]));
    ext += (2 * n + 1) * (a[n] + b[n]).real();
    back += Real((2 * n + 1) * ((n % 2) ? 1 : -1)) * (a[n] - b[n]);
    // The last order has no successor: the index falls back to n to stay inside the array, and the
    // factor 0 drops that product.
    G += Real(n) * (n + 2) / (n + 1) *
             (a[n] * std::conj(a[n + 1 <= terms ? n + 1 : n]) +
              b[n] * std::conj(b[n + 1 <= terms ? n + 1 : n]))
                 .real() *
             (n + 1 <= terms ? 1 : 0) +
         Real(2 * n + 1) / (n * (n + 1)) * (a[n] * std::conj(b[n])).real();
  }
  // Qsca has to be set before g, which divides by it.
  r.Qsca = 2 * Q / (x * x);
  r.Qext = 2 * ext / (x * x);
  r.Qbk = std::norm(back) / (x * x);
  r.g = 4 * G / (x * x * r.Qsca);
  for (Real deg : anglesDegrees) {
    const Real mu = std::cos(deg * std::acos(Real(-1)) / 180);
    // Starting from 0 and 1, order 1 gives tau = mu and a next value of 3 mu.
    Real piPrev = 0, piCur = 1;
    Cplx s1 = 0, s2 = 0;
    for (int n = 1; n <= terms; ++n) {
      const Real tau = n * mu * piCur - (n + 1) * piPrev;
      const Real w = Real(2 * n + 1) / (n * (n + 1));
      s1 += w * (a[n] * piCur + b[n] * tau);
      s2 += w * (a[n] * tau + b[n] * piCur);
      const Real piNext = ((2 * n + 1) * mu * piCur - (n + 1) * piPrev) / n;
      piPrev = piCur;
      piCur = piNext;
    }
    r.S1.push_back(s1);
    r.S2.push_back(s2);
  }
  return r;
}

}  // namespace reference
