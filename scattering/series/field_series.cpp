/*
 * Computes, order by order, the expansion coefficients of the field inside a homogeneous sphere
 * and of the scattered wave around it. Bessel functions of x and mx and the log-derivatives
 * D_n(mx) are tabled first; one loop then forms a_n, b_n for the medium and c_n, d_n for the
 * interior, and orderCoefficients turns each pair into the products stored for its region.
 */
#include "scattering/series/field_series.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/consumers/scaled_bessel.hpp"
#include "scattering/series/log_derivative.hpp"

namespace scattering {

// For x = 8 this is 8 + 32 + 16 = 56 orders.
int fieldSeriesOrders(double x) {
  return static_cast<int>(std::ceil(x + 16.0 * std::cbrt(x) + 16.0));
}

namespace {

constexpr NaNOrder kFree = NaNOrder::Free;

Complex64 plus(Complex64 a, Complex64 b) {
  return {a.re + b.re, a.im + b.im};
}
Complex64 minus(Complex64 a, Complex64 b) {
  return {a.re - b.re, a.im - b.im};
}
Complex64 timesI(Complex64 a) {
  return {-a.im, a.re};
}
// Never less than |a|, and needs no square root, which is enough for a bound.
double norm1(Complex64 a) {
  return std::fabs(a.re) + std::fabs(a.im);
}

// i^n (2n+1)/(n(n+1)).
Complex64 orderFactor(int n) {
  const double f = (2.0 * n + 1.0) / (static_cast<double>(n) * (n + 1.0));
  // Multiplying by i^n only moves f between the parts and flips its sign: n = 1 gives 1.5i, n = 2
  // gives -5/6.
  switch (n % 4) {
    case 0:
      return {f, 0.0};
    case 1:
      return {0.0, f};
    case 2:
      return {-f, 0.0};
    default:
      return {0.0, -f};
  }
}

}  // namespace

OrderCoefficients orderCoefficients(int n, Complex64 m, Complex64 p, Complex64 q) {
  const Complex64 en = orderFactor(n);
  OrderCoefficients c;
  c.alpha = times<kFree>(en, p);
  const Complex64 enq = times<kFree>(en, q);
  c.beta = {enq.im, -enq.re};  // -i E_n Q
  // The factors i and -i cancel, so gamma is m E_n Q.
  c.gamma = timesI(times<kFree>(m, c.beta));
  const Complex64 ma = times<kFree>(m, c.alpha);
  c.delta = {ma.im, -ma.re};  // -i m alpha
  // n(n+1)/2 is the largest size of pi_n and tau_n over all angles. With n = 1 and m = P = Q = 1
  // each of the four norms is 1.5, and the bound is 6.
  c.bound =
      0.5 * n * (n + 1.0) * (norm1(c.alpha) + norm1(c.beta) + norm1(c.gamma) + norm1(c.delta));
  return c;
}

FieldSeries homogeneousFieldSeries(double x, Complex64 m) {
  const int orders = fieldSeriesOrders(x);
  const auto count = static_cast<std::size_t>(orders);
  const Complex64 mx = times<kFree>(m, Complex64{x, 0.0});
  // psi_n(x) = x j_n(x) from the downward ratios, x y_n(x) upward from y_-1 = sin x / x and
  // y_0 = -cos x / x (the recurrence of the growing solution): xi_n = psi_n + i x y_n.
  std::vector<Complex64> jx(count + 2), jmx(count + 2);
  scaledRegularBessel({x, 0.0}, orders + 1, jx.data());
  // These values carry the factor exp(-|Im mx|), which keeps them in range in an absorbing sphere;
  // for the real x above the factor is 1.
  scaledRegularBessel(mx, orders + 1, jmx.data());
  std::vector<Complex64> xi(count + 1);
  // Both already hold the factor x: x y_-1 = sin x and x y_0 = -cos x.
  double yPrev = std::sin(x), y = -std::cos(x);
  xi[0] = {x * jx[0].re, y};
  for (int n = 1; n <= orders; ++n) {
    const double next = (2.0 * n - 1.0) / x * y - yPrev;
    yPrev = y;
    y = next;
    xi[static_cast<std::size_t>(n)] = {x * jx[static_cast<std::size_t>(n)].re, y};
  }
  // The downward recurrence starts above the orders used, so that the error of its start has died
  // out by then; only d[1] to d[orders] are read.
  const std::int32_t dStart = besselRatioStart(orders, mx);
  std::vector<Complex64> d(static_cast<std::size_t>(dStart) + 1);
  logDerivativeDownward<NaNOrder::Free>(mx, dStart, d.data());

  FieldSeries series;
  series.x = x;
  FieldRegion inside{m, 0.0, x, false, {}};
  FieldRegion medium{{1.0, 0.0}, x, std::numeric_limits<double>::infinity(), true, {}};
  inside.orders.reserve(count);
  medium.orders.reserve(count);
  for (int n = 1; n <= orders; ++n) {
    const auto k = static_cast<std::size_t>(n);
    const Complex64 dn = d[k];
    const Complex64 nOverX{n / x, 0.0};
    const Complex64 psi{xi[k].re, 0.0}, psiPrev{xi[k - 1].re, 0.0};
    // a_n and b_n in the form of the log-derivative D_n(mx)
    const Complex64 da = plus(smithQuotient<kFree>(dn, m), nOverX);
    const Complex64 db = plus(times<kFree>(m, dn), nOverX);
    // Numerator and denominator differ only in psi against xi. The order below is needed too,
    // which is why xi starts at index 0.
    const Complex64 a = smithQuotient<kFree>(minus(times<kFree>(da, psi), psiPrev),
                                             minus(times<kFree>(da, xi[k]), xi[k - 1]));
    const Complex64 b = smithQuotient<kFree>(minus(times<kFree>(db, psi), psiPrev),
                                             minus(times<kFree>(db, xi[k]), xi[k - 1]));
    // c_n, d_n times exp(|Im mx|): i m / (psihat_n(mx) (xi_n' - m xi_n D_n)) and
    // i m / (psihat_n(mx) (m xi_n' - xi_n D_n)), psihat_n(mx) = mx jhat_n(mx)
    const Complex64 xiPrime = minus(xi[k - 1], times<kFree>(nOverX, xi[k]));
    const Complex64 psiHat = times<kFree>(mx, jmx[k]);
    const Complex64 xiD = times<kFree>(xi[k], dn);
    const Complex64 denC = times<kFree>(psiHat, minus(xiPrime, times<kFree>(m, xiD)));
    const Complex64 denD = times<kFree>(psiHat, minus(times<kFree>(m, xiPrime), xiD));
    // The numerator i m is what the Wronskian psi_n xi_n' - psi_n' xi_n = i leaves of the boundary
    // conditions, the same for c_n and d_n.
    const Complex64 c = smithQuotient<kFree>(timesI(m), denC);
    const Complex64 dd = smithQuotient<kFree>(timesI(m), denD);
    inside.orders.push_back(orderCoefficients(n, m, c, dd));
    // The M waves take c_n and b_n, the N waves d_n and a_n. The minus signs are those of the
    // scattered field, E_n (i a_n N - b_n M); the incident wave is not in these coefficients.
    medium.orders.push_back(orderCoefficients(n, {1.0, 0.0}, {-b.re, -b.im}, {-a.re, -a.im}));
  }
  series.regions.push_back(std::move(inside));
  series.regions.push_back(std::move(medium));
  return series;
}

}  // namespace scattering
