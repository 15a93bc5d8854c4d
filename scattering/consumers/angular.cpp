/*
 * Adds the series one term at a time into the amplitude sums of the angles, in a plain and an
 * accurate form. The plain form reads pi_{n-1} and pi_n from the tables and leaves them advanced,
 * so terms must arrive once each with n rising by one. In the accurate form accurateTerm prepares
 * the factors shared by the angles and addAccurateTerm adds them. There S12 and S34 serve as
 * running sums until formCrossTerms, run once after the last term, replaces them with the final
 * values.
 */
#include "scattering/consumers/angular.hpp"

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/table_values.hpp"

namespace scattering {
namespace {

// z + w componentwise.
template <NaNOrder O>
Complex64 add(Complex64 z, Complex64 w) {
  return {sumIn<O>(z.re, w.re), sumIn<O>(z.im, w.im)};
}

}  // namespace

template <NaNOrder O>
void addAngularTerm(const AngularTables& t, AngleLayout layout, double n, Complex64 a, Complex64 b,
                    double w, double sigma) {
  const std::int32_t forward = layout.forward;

  // Forward angles (on the grid 0 to 90 degrees).
  for (std::int32_t j = 0; j < forward; ++j) {
    const double pi = t.piCur[j];
    // From pi_0 = 0 and pi_1 = 1, n = 1 gives tau_1 = mu, and the step at the end gives pi_2 = 3
    // mu.
    const double tau = (n * t.mu[j]) * pi - (n + 1.0) * t.piPrev[j];
    t.tau[j] = tau;
    const Complex64 api = timesReal<O>(a, pi), btau = timesReal<O>(b, tau);
    const Complex64 u = add<O>(api, btau);  // a pi + b tau
    const Complex64 wu = timesReal<O>(u, w);
    t.Are[j] = sumIn<O>(t.Are[j], wu.re);
    t.Aim[j] = sumIn<O>(t.Aim[j], wu.im);
    const Complex64 atau = timesReal<O>(a, tau), bpi = timesReal<O>(b, pi);
    const Complex64 v = add<O>(atau, bpi);  // a tau + b pi
    const Complex64 wv = timesReal<O>(v, w);
    t.Bre[j] = sumIn<O>(t.Bre[j], wv.re);
    t.Bim[j] = sumIn<O>(t.Bim[j], wv.im);
  }

  // Mirrored half of the grid, over 90 up to 180 degrees: pi_n(-mu) = (-1)^(n-1) pi_n(mu) and
  // tau_n(-mu) = (-1)^n tau_n(mu). 90 degrees itself has no mirror.
  if (layout.mirror) {
    const std::int32_t last = 2 * forward - 2;  // 0-based index of 180 degrees
    // Taking (-1)^(n-1) out of both parities leaves a pi - b tau and b pi - a tau, so sigma has to
    // be +1 for odd n and -1 for even n.
    const double k = w * sigma;
    // With forward = 3, entries 0 and 1 go to 4 and 3; entry 2 would map to itself and be counted
    // twice.
    for (std::int32_t j = 0; j < forward - 1; ++j) {
      const std::int32_t jm = last - j;
      const double pi = t.piCur[j];
      const double tau = t.tau[j];
      const Complex64 api = timesReal<O>(a, pi), btau = timesReal<O>(b, tau);
      const Complex64 d1 = {api.re - btau.re, api.im - btau.im};  // a pi - b tau
      const Complex64 kd1 = timesReal<O>(d1, k);
      t.Are[jm] = sumIn<O>(t.Are[jm], kd1.re);
      t.Aim[jm] = sumIn<O>(t.Aim[jm], kd1.im);
      const Complex64 bpi = timesReal<O>(b, pi), atau = timesReal<O>(a, tau);
      const Complex64 d2 = {bpi.re - atau.re, bpi.im - atau.im};  // b pi - a tau
      const Complex64 kd2 = timesReal<O>(d2, k);
      t.Bre[jm] = sumIn<O>(t.Bre[jm], kd2.re);
      t.Bim[jm] = sumIn<O>(t.Bim[jm], kd2.im);
    }
  }

  // Upward step of the angular function.
  const double twoNPlusOne = 2.0 * n + 1.0;
  // Runs last because both loops above still need pi_n in piCur.
  for (std::int32_t j = 0; j < forward; ++j) {
    const double piNext = ((twoNPlusOne * t.mu[j]) * t.piCur[j] - (n + 1.0) * t.piPrev[j]) / n;
    t.piPrev[j] = t.piCur[j];
    t.piCur[j] = piNext;
  }
}

// The factors d and p come from S_2 - S_1 = sum of w (a - b)(tau - pi) and, at the mirror, S_2 +
// S_1 = sum of -k (a + b)(tau - pi). With a = 3, b = 1, w = 2, sigma = -1, pi = 1 and tau = 5, the
// mirror terms are 4 and 28, and p (tau - pi) = 8 * 4 gives the same 32.
AccurateTerm accurateTerm(double n, Complex64 a, Complex64 b, double w, double sigma) {
  AccurateTerm q;
  q.orders = termOrders(n);
  q.w = w;
  q.k = w * sigma;
  q.a = a;
  q.b = b;
  q.d = {w * (a.re - b.re), w * (a.im - b.im)};
  q.p = {-(q.k * (a.re + b.re)), -(q.k * (a.im + b.im))};
  return q;
}

template <NaNOrder O>
void addAccurateTerm(const AngularTables& t, AngleLayout layout, const AccurateTerm& q) {
  const std::int32_t forward = layout.forward;
  const std::int32_t last = 2 * forward - 2;  // on the grid the 0-based index of 180 degrees
  for (std::int32_t j = 0; j < forward; ++j) {
    const double mu = t.mu[j];
    const bool flip = mu < 0.0;
    const bool difference = inDifferenceForm(mu);
    const AngularValues v = accurateStep(mu, t.piCur[j], t.piPrev[j], q.orders);
    const double pi = v.pi, tau = v.tau, dd = v.dd;

    // For mu < 0 the values are those at |mu|, so the angle itself takes the mirror formulas: k
    // for w, the tau products negated, and p for d.
    const double c = flip ? q.k : q.w;
    const double f = flip ? -1.0 : 1.0;
    const Complex64 e = flip ? q.p : q.d;
    const double apRe = productIn<O>(q.a.re, pi), btRe = productIn<O>(q.b.re, tau);
    const double apIm = productIn<O>(q.a.im, pi), btIm = productIn<O>(q.b.im, tau);
    const double atRe = productIn<O>(q.a.re, tau), bpRe = productIn<O>(q.b.re, pi);
    const double atIm = productIn<O>(q.a.im, tau), bpIm = productIn<O>(q.b.im, pi);
    t.Are[j] = sumIn<O>(t.Are[j], productIn<O>(sumIn<O>(apRe, f * btRe), c));
    t.Aim[j] = sumIn<O>(t.Aim[j], productIn<O>(sumIn<O>(apIm, f * btIm), c));
    t.Bre[j] = sumIn<O>(t.Bre[j], productIn<O>(sumIn<O>(f * atRe, bpRe), c));
    t.Bim[j] = sumIn<O>(t.Bim[j], productIn<O>(sumIn<O>(f * atIm, bpIm), c));
    // The small combination is summed directly from tau - pi, which avoids subtracting two nearly
    // equal amplitudes afterwards.
    if (difference) {
      t.S12[j] = sumIn<O>(t.S12[j], productIn<O>(e.re, dd));
      t.S34[j] = sumIn<O>(t.S34[j], productIn<O>(e.im, dd));
    }

    if (layout.mirror && j < forward - 1) {  // 90 degrees has no mirror
      const std::int32_t jm = last - j;
      t.Are[jm] = sumIn<O>(t.Are[jm], productIn<O>(apRe - btRe, q.k));
      t.Aim[jm] = sumIn<O>(t.Aim[jm], productIn<O>(apIm - btIm, q.k));
      t.Bre[jm] = sumIn<O>(t.Bre[jm], productIn<O>(bpRe - atRe, q.k));
      t.Bim[jm] = sumIn<O>(t.Bim[jm], productIn<O>(bpIm - atIm, q.k));
      if (difference) {
        t.S12[jm] = sumIn<O>(t.S12[jm], productIn<O>(q.p.re, dd));
        t.S34[jm] = sumIn<O>(t.S34[jm], productIn<O>(q.p.im, dd));
      }
    }
  }
}

// Must not run twice on the same sums, since it overwrites its own input. It uses S12 = (|S_2|^2 -
// |S_1|^2) / 2 = Re(d conj(p)) / 2 and S34 = Im(d conj(p)) / 2. For S_1 = 3 and S_2 = 5, d = 2 and
// p = 8 give S12 = 8, as (25 - 9) / 2 does.
void formCrossTerms(const AngularTables& t, AngleLayout layout) {
  const std::int32_t last = 2 * layout.forward - 2;  // on the grid the index of 180 degrees
  for (std::int32_t j = 0; j < layout.count(); ++j) {
    // A mirror angle takes its form from its forward partner's mu, matching the choice in
    // addAccurateTerm, so S12 and S34 are read as sums only where they were gathered.
    if (!inDifferenceForm(t.mu[j < layout.forward ? j : last - j])) {
      const TableValuesOf<double> v =
          tableValues(Complex64{t.Are[j], t.Aim[j]}, Complex64{t.Bre[j], t.Bim[j]});
      t.S12[j] = v.S12;
      t.S34[j] = v.S34;
      continue;
    }
    const Complex64 c = {t.S12[j], t.S34[j]};
    Complex64 d, p;  // S_2 - S_1 and S_2 + S_1
    // The series supplied one of the two combinations; the other is formed here from the finished
    // amplitudes.
    if (sumsAtMirror(t, layout, j)) {
      p = c;
      d = {t.Bre[j] - t.Are[j], t.Bim[j] - t.Aim[j]};
    } else {
      d = c;
      p = {sumNaNFirst(t.Are[j], t.Bre[j]), sumNaNFirst(t.Aim[j], t.Bim[j])};
    }
    t.S12[j] = 0.5 * sumNaNFirst(productNaNFirst(d.re, p.re), productNaNFirst(d.im, p.im));
    t.S34[j] = 0.5 * (productNaNFirst(d.im, p.re) - productNaNFirst(d.re, p.im));
  }
}

// The template bodies are visible only in this source file, so each NaN order that callers
// elsewhere use needs its instantiation here to link.
template void addAccurateTerm<NaNOrder::Free>(const AngularTables&, AngleLayout,
                                              const AccurateTerm&);
template void addAccurateTerm<NaNOrder::Ordered>(const AngularTables&, AngleLayout,
                                                 const AccurateTerm&);

template void addAngularTerm<NaNOrder::Free>(const AngularTables&, AngleLayout, double, Complex64,
                                             Complex64, double, double);
template void addAngularTerm<NaNOrder::Ordered>(const AngularTables&, AngleLayout, double,
                                                Complex64, Complex64, double, double);

}  // namespace scattering
