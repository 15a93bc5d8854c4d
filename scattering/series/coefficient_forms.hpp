// The forms of a_n and b_n without the cancellations of the usual ones, for small spheres, for
// indices near 1 and for the perfectly conducting sphere: small functions of a term's inputs
// (D_n(m x), the differences below, psi_n and chi_n of x, n, x and m), whatever produces those.
//
// The numerator of a_n in its usual form, (D_n/m + n/x) psi_n - psi_{n-1}, is
// psi_n (D_n(mx)/m - D_n(x)) (as psi_n' = psi_{n-1} - n psi_n / x), and that of b_n is
// psi_n (m D_n(mx) - D_n(x)). For a small x both log-derivatives are about (n+1)/x and their
// difference O(x): the usual form loses about 1e-16/x^2 of b_n. For m near 1 the two are nearly
// equal at any x: both forms lose about 1e-16/|m - 1|. Here the differences are carried by their
// own downward recurrence, in which the large parts cancel exactly. With the reduced
// log-derivative R_n(z) = D_n(z) - (n+1)/z = -psi_{n+1}(z)/psi_n(z), whose recurrence is
// R_{n-1} = -z / ((2n+1) + z R_n),
//   E_n = m D_n(mx) - D_n(x) = m R_n(mx) - R_n(x),
//   B = (2n+1) + x R_n(x),  A = (2n+1) + x m R_n(mx) = B + x E_n,
//   E_{n-1} = x (1 - m^2) / A + G_{n-1},  G_{n-1} = x^2 E_n / (A B) = R_{n-1}(mx)/m - R_{n-1}(x),
//   F_n = D_n(mx)/m - D_n(x) = G_n + (n+1) (1 - m^2) / (m^2 x),
// with 1 - m^2 = -(m - 1)(m + 1) formed from m - 1, which is exact near 1. For m = 1 every
// difference is exactly 0, and so are a_n and b_n.
//
// The numerator psi_n delta is the usual one only for the psi_n whose log-derivative delta
// holds. While n <= x neither recurrence of the real x converges: the downward one of R_n(x)
// carries about 1e-14 of chi_n after a thousand steps, the upward psi_n far less, and the
// numerator then mixes two different solutions, to about 1e-14 of every a_n and b_n (the
// efficiencies of a large sphere near m = 1 off by tens of their floors). There B is taken from
// the series' own psi_n instead, B = (2n+1) + x R_n(x) = x psi_{n-1} / psi_n: each R_{n-1}(x) =
// -psi_n/psi_{n-1} of the same solution, whose error then acts as in the usual form, as a
// shift of the phase of each term.
#pragma once

#include <cmath>
#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"

namespace scattering {

// A sphere takes the difference forms when it is small, x < kSmallSizeParameter and |m x| <
// kSmallSizeParameter (the usual form of b_n loses about 1e-16/x^2 there; at the switch about the
// rounding of the inputs; a larger |m x| leaves no cancellation), when |m - 1| < kNearUnityIndex
// (both usual forms lose about 1e-16/|m - 1|; at the switch 5 times the rounding), or when it is
// a perfect conductor.
inline constexpr double kSmallSizeParameter = 1.0;
inline constexpr double kNearUnityIndex = 0.2;

// The index of a perfectly conducting sphere, m = +infinity + 0i (callvorel::kPerfectConductor):
// the limit |m| -> infinity, a_n = psi_n'(x)/xi_n'(x) and b_n = psi_n(x)/xi_n(x).
inline bool isPerfectConductor(Complex64 m) {
  return m.re == HUGE_VAL && m.im == 0.0;
}

// Whether the sphere x, m takes the forms of this header (and so runs on the one-sphere path).
inline bool takesDifferenceForms(double x, Complex64 m) {
  // Squares in a fixed order, so that every machine draws the line at the same bits.
  const double mxRe = m.re * x, mxIm = m.im * x, dRe = m.re - 1.0, dIm = m.im;
  const bool small = x < kSmallSizeParameter &&
                     mxRe * mxRe + mxIm * mxIm < kSmallSizeParameter * kSmallSizeParameter;
  return small || isPerfectConductor(m) ||
         dRe * dRe + dIm * dIm < kNearUnityIndex * kNearUnityIndex;
}

// The quantities of m the recurrence of the differences takes, formed once.
struct IndexDifference {
  Complex64 oneMinusSquare;  // 1 - m^2 = -(m - 1)(m + 1)
  Complex64 overSquare;      // (1 - m^2) / m^2, its imaginary part Im(1/m^2) = 2 Re(1/m) Im(1/m)
};

template <NaNOrder O>
IndexDifference indexDifference(Complex64 m) {
  const Complex64 below = {m.re - 1.0, m.im}, above = {m.re + 1.0, m.im};
  const Complex64 p = times<O>(below, above);
  IndexDifference d;
  d.oneMinusSquare = {-p.re, -p.im};
  d.overSquare = smithQuotient<O>(d.oneMinusSquare, times<O>(m, m));
  // Im((1 - m^2)/m^2) = Im(1/m^2) as a product, to its last digit however small against the real
  // part: the absorption of a small sphere of large |m| is that imaginary part.
  const Complex64 inverse = smithQuotient<O>(Complex64{1.0, 0.0}, m);
  d.overSquare.im = 2.0 * inverse.re * inverse.im;
  return d;
}

// The differences of term n: E_n (for b_n) and F_n (for a_n).
struct TermDifferences {
  Complex64 E, F;
};

// The state of the recurrence of the differences at index n: R_n(x) and E_n.
struct DifferenceState {
  double R;
  Complex64 E;
};

// What a restart of the recurrence at index n needs: its state there and E_n, F_n themselves.
struct DifferenceTop {
  DifferenceState state;
  TermDifferences at;
};

// The state at the start nstart: R_nstart(x) = -(nstart+1)/x, E_nstart = 0 (the zero start of
// D_nstart(x) and D_nstart(m x)).
inline DifferenceState differenceStart(double x, std::int32_t nstart) {
  return {-(static_cast<double>(nstart) + 1.0) / x, {0.0, 0.0}};
}

// x (1 - m^2), the recurrence's constant term.
template <NaNOrder O>
Complex64 sizeTimesOneMinusSquare(double x, const IndexDifference& m) {
  return timesReal<O>(m.oneMinusSquare, x);
}

// One step of the recurrence above: s from index k to k - 1, returning E_{k-1} and F_{k-1}.
// xOneMinusSquare = sizeTimesOneMinusSquare(x, m). B = (2k+1) + x R_k(x), or with psi (pointing at
// psi_k(x) as the series takes it, psi[-1] = psi_{k-1}(x)) x psi_{k-1} / psi_k.
template <NaNOrder O>
TermDifferences differenceStep(double x, const IndexDifference& m, Complex64 xOneMinusSquare,
                               std::int32_t k, const double* psi, DifferenceState& s) {
  const double n = static_cast<double>(k);
  const double B = psi != nullptr ? (x * psi[-1]) / psi[0] : (2.0 * n + 1.0) + x * s.R;
  const Complex64 xE = timesReal<O>(s.E, x);
  const Complex64 A = {sumIn<O>(B, xE.re), xE.im + 0.0};
  s.R = -x / B;  // R_{k-1}(x)
  // G_{k-1} = (x E_k / A) (x / B)
  const Complex64 u = smithQuotient<O>(xE, A);
  const Complex64 G = timesReal<O>(u, -s.R);
  const Complex64 v = smithQuotient<O>(xOneMinusSquare, A);
  s.E = {sumIn<O>(v.re, G.re), sumIn<O>(v.im, G.im)};
  // F_{k-1} = G_{k-1} + k (1 - m^2) / (m^2 x)
  const Complex64 w = timesReal<O>(m.overSquare, n / x);
  return {s.E, {sumIn<O>(G.re, w.re), sumIn<O>(G.im, w.im)}};
}

// Fills diff[1 .. nstart-1] from the start at nstart down to n = 1, by the recurrence above; B of
// the terms n <= upwardEnd from psi[n-1] and psi[n] (psi[k] = psi_k(x) as the series takes it,
// k = 0 .. upwardEnd, when psi is not null).
template <NaNOrder O>
void differencesDownward(double x, const IndexDifference& m, std::int32_t nstart, const double* psi,
                         std::int32_t upwardEnd, TermDifferences* diff) {
  const Complex64 xOneMinusSquare = sizeTimesOneMinusSquare<O>(x, m);
  DifferenceState s = differenceStart(x, nstart);
  for (std::int32_t k = nstart; k >= 2; --k)
    diff[k - 1] = differenceStep<O>(x, m, xOneMinusSquare, k,
                                    psi != nullptr && k <= upwardEnd ? psi + k : nullptr, s);
}

// a_n (or b_n) from the difference delta = F_n (or E_n) and q = D_n/m + n/x (or m D_n + n/x):
//   numerator = q psi_n - psi_{n-1} = psi_n delta,
//   denominator = q xi_n - xi_{n-1} = numerator - i (q chi_n - chi_{n-1}),
// and where psi_n is upward (upward: n <= x) with q = delta + psi_{n-1}/psi_n, the q of the
// solution psi_n that delta holds for (not the table's D_n(m x), whose own downward error would
// enter the denominator alone), and the Wronskian psi_{n-1} chi_n - psi_n chi_{n-1} = 1:
//   denominator = delta xi_n - i / psi_n.
// Every error of psi_n then moves numerator and denominator together, as in the usual form: near
// a zero of psi_n as well, where delta is large. Only an upward term whose delta is not finite (a
// psi_n of exactly 0) takes the usual form, numerator q psi_n - psi_{n-1}.
// with its share of the absorption, Re a_n - |a_n|^2 = -Im q / |denominator|^2, Im q = Im delta
// (D_n(x) is real), and Re a_n = |a_n|^2 + that share where the share is not negative (no gain):
// the real part to its last digits however small against the imaginary one (it is Qext's share
// of a small absorbing sphere). The denominator is left in `denominator`.
template <NaNOrder O>
Complex64 coefficientOfDifference(Complex64 delta, Complex64 q, bool upward, double psi,
                                  double psiPrev, double chi, double chiPrev, double& absorption,
                                  Complex64& denominator) {
  const bool difference = !upward || (std::isfinite(delta.re) && std::isfinite(delta.im));
  const Complex64 qpsi = timesReal<O>(q, psi);
  const Complex64 numerator =
      difference ? timesReal<O>(delta, psi) : Complex64{qpsi.re - psiPrev, qpsi.im - 0.0};
  if (difference && upward) {
    const Complex64 deltaChi = timesReal<O>(delta, chi);
    denominator = {sumIn<O>(numerator.re, deltaChi.im), (numerator.im - deltaChi.re) - 1.0 / psi};
  } else {
    const Complex64 qchi = timesReal<O>(q, chi);
    const Complex64 c = {qchi.re - chiPrev, qchi.im + 0.0};
    denominator = {sumIn<O>(numerator.re, c.im), numerator.im - c.re};
  }
  const double norm = sumIn<O>(denominator.re * denominator.re, denominator.im * denominator.im);
  absorption = -delta.im / norm;
  Complex64 coefficient = smithQuotient<O>(numerator, denominator);
  if (absorption >= 0.0)
    coefficient.re = sumIn<O>(
        sumIn<O>(coefficient.re * coefficient.re, coefficient.im * coefficient.im), absorption);
  return coefficient;
}

// The perfect conductor's a_n = psi_n'(x)/xi_n'(x) = (n/x psi_n - psi_{n-1}) / (n/x xi_n -
// xi_{n-1}) and b_n = psi_n(x)/xi_n(x), xi_n = psi_n - i chi_n; neither absorbs.
template <NaNOrder O>
void conductorCoefficients(double nOverX, double psi, double chi, double psiPrev, double chiPrev,
                           Complex64& a, Complex64& b) {
  const Complex64 dpsi = {nOverX * psi - psiPrev, 0.0};
  const Complex64 dxi = {nOverX * psi - psiPrev, chiPrev - nOverX * chi};
  a = smithQuotient<O>(dpsi, dxi);
  b = smithQuotient<O>(Complex64{psi, 0.0}, Complex64{psi, -chi});
}

}  // namespace scattering
