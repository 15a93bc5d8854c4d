// The series loop of one sphere, written once for both precisions of its efficiency sums: the
// Riccati-Bessel functions, the coefficients a_n and b_n, the efficiency sums and the angular work
// of every term. With binary32 sums it is the program's loop, Qsca and g carried in binary32 and
// Qext and Qbk left to the amplitudes at 0 and 180 degrees; with binary64 sums every efficiency has
// its own binary64 sum, so that the angles may be any.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/consumers/efficiency_sums.hpp"
#include "scattering/series/stop_point.hpp"

namespace scattering {

// What the loop reads: x and m in binary64, the term count and D_n(m x), n = 1 .. N. psi_n(x)
// comes from its upward recurrence up to n = upwardEnd, and above it (binary64 only) from
// psi_n = psi_{n-1} / (Dx[n] + n/x), Dx[n] = D_n(x): where psi_n falls off (n > x) the upward
// recurrence loses about as many digits as psi_n falls, the quotient none.
struct SeriesInput {
  double x;
  Complex64 m;
  std::int32_t N;
  const Complex64* D;
  std::int32_t upwardEnd;
  const double* Dx = nullptr;
  // When given (binary64 only), the logarithmic derivatives of the potentials just outside the
  // sphere, n = 1 .. N at index n, in place of D_n/m (tm, for a_n) and m D_n (te, for b_n): the
  // coefficient source of a layered sphere. D and m are then not read.
  const Complex64* tm = nullptr;
  const Complex64* te = nullptr;
};

// Where a_n and b_n go, n = 1 .. N at index n-1, when they are wanted; and, when c is not null,
// the coefficients of the field inside the sphere c_n and d_n (see runSeries).
struct CoefficientOut {
  Complex64* a;
  Complex64* b;
  Complex64* c = nullptr;
  Complex64* d = nullptr;
};

namespace series_detail {

// a_n (or b_n) from t = D_n/m (or m D_n):
//   q = t + n/x,  a_n = (q psi_n - psi_{n-1}) / (q xi_n - xi_{n-1}),  xi_n = psi_n - i chi_n,
// and with Absorption also its share of the absorption, Re a_n - |a_n|^2. As psi_{n-1} chi_n -
// psi_n chi_{n-1} = 1 for every n, that share is -Im q / |q xi_n - xi_{n-1}|^2: no difference of
// nearly equal values, and exactly zero when Im q is (a real m gives a real D_n).
// The denominator q xi_n - xi_{n-1} is left in `denominator` for the internal coefficients.
template <NaNOrder O, bool Absorption>
Complex64 coefficient(Complex64 t, double nOverX, double psi, Complex64 xi, double psiPrev,
                      double chiPrev, double& absorption, Complex64& denominator) {
  const Complex64 q = {sumIn<O>(t.re, nOverX), t.im + 0.0};
  const Complex64 qpsi = timesReal<O>(q, psi);
  const Complex64 numerator = {qpsi.re - psiPrev, qpsi.im - 0.0};
  const Complex64 qxi = times<O>(q, xi);
  denominator = {qxi.re - psiPrev, qxi.im + chiPrev};
  if constexpr (Absorption) {
    // |denominator|^2 unscaled: an overflow to infinity gives the term's true limit, 0.
    const double norm = sumIn<O>(denominator.re * denominator.re, denominator.im * denominator.im);
    absorption = -q.im / norm;
  }
  return smithQuotient<O>(numerator, denominator);
}

}  // namespace series_detail

// The series loop for n = 1 .. in.N with its efficiency sums and the angular work on `angular`,
// each sum of two values that may both be NaN in the NaN order O. Returns angular.finish(): false
// when the lane path met a value that is not finite and the series must be redone on the scalar
// path. With out and out->c (binary64), also the internal coefficients from the denominators
// Da, Db of a_n, b_n and psi_n(m x) = psi_{n-1}(m x) / (D_n(m x) + n/(m x)), psi_0 = sin(m x):
//   c_n = -i m / (psi_n(m x) Db),  d_n = -i / (psi_n(m x) Da)
// (the boundary conditions at the surface with the Wronskian psi_{n-1} chi_n - psi_n chi_{n-1} =
// 1).
template <NaNOrder O, class Real>
bool runSeries(const SeriesInput& in, AngularSweep<O>& angular, SeriesSums<Real>& sums,
               const CoefficientOut* out = nullptr) {
  constexpr bool kFull = std::is_same_v<Real, double>;
  const double xd = in.x;
  const Complex64 md = in.m;
  const Complex64* D = in.D;

  // psi_n and chi_n by upward recurrence from psi_0 = sin x, psi_{-1} = cos x, chi_0 = cos x,
  // chi_{-1} = -sin x.
  const double sinx = std::sin(xd), cosx = std::cos(xd);
  double psiPrev = sinx, psiPrev2 = cosx;   // psi_{n-1}, psi_{n-2}
  double chiPrev = cosx, chiPrev2 = -sinx;  // chi_{n-1}, chi_{n-2}
  Complex64 a = {0.0, 0.0}, b = {0.0, 0.0};
  double sigma = -1.0;
  SeriesSums<Real> s;
  const bool internal = out != nullptr && out->c != nullptr;
  Complex64 mx = {0.0, 0.0}, psiMx = {0.0, 0.0};  // m x and psi_{n-1}(m x), when internal
  if (internal) {
    mx = timesReal<O>(md, xd);
    psiMx = {std::sin(mx.re) * std::cosh(mx.im), std::cos(mx.re) * std::sinh(mx.im)};
  }

  for (std::int32_t k = 1; k <= in.N; ++k) {
    sphereStopPoint(k);
    const double n = static_cast<double>(k);
    const double f = 2.0 * n + -1.0;  // 2n - 1
    const double nOverX = n / xd;

    // psi_n = (2n-1) psi_{n-1}/x - psi_{n-2} (binary64 past in.upwardEnd: psi_{n-1} / (D_n(x) +
    // n/x)), the same recurrence for chi_n; xi_n = psi_n - i chi_n.
    double psi;
    if constexpr (kFull) {
      psi = k <= in.upwardEnd ? (psiPrev * f) / xd - psiPrev2 : psiPrev / (in.Dx[k] + nOverX);
    } else {
      psi = (psiPrev * f) / xd - psiPrev2;
    }
    const double chiStep = (chiPrev * f) / xd;
    const double chi = chiStep - chiPrev2;
    const Complex64 xi = {psi, chiPrev2 - chiStep};

    const Complex64 aPrev = a, bPrev = b;  // read from n = 2 on
    double absorbedA = 0.0, absorbedB = 0.0;
    const bool layered = kFull && in.tm != nullptr;
    const Complex64 ta = layered ? in.tm[k] : smithQuotient<O>(D[k], md);
    const Complex64 tb = layered ? in.te[k] : times<O>(md, D[k]);
    Complex64 Da, Db;
    a = series_detail::coefficient<O, kFull>(ta, nOverX, psi, xi, psiPrev, chiPrev, absorbedA, Da);
    b = series_detail::coefficient<O, kFull>(tb, nOverX, psi, xi, psiPrev, chiPrev, absorbedB, Db);
    const double twoNPlus1 = 2.0 * n + 1.0;

    // Qsca sum: (2n+1)(|a_n|^2 + |b_n|^2).
    const double modA = scaledModulus<O>(a), modB = scaledModulus<O>(b);
    const double squares = sumIn<O>(modA * modA, modB * modB);
    s.Q = sumIn<O>(s.Q, static_cast<Real>(squares * twoNPlus1));

    // g sum: w_n Re(a_n conj b_n) + ((n-1)(n+1)/n) Re(a_{n-1} conj a_n + b_{n-1} conj b_n).
    const double w = (2.0 * n + 1.0) / ((n + 1.0) * n);
    const double ab = sumIn<O>(productIn<O>(b.re, a.re), productIn<O>(b.im, a.im));
    s.G = sumIn<O>(s.G, static_cast<Real>(ab * w));
    if (k > 1) {
      const double aa = sumIn<O>(productIn<O>(a.im, aPrev.im), productIn<O>(a.re, aPrev.re));
      const double bba = sumIn<O>(productIn<O>(b.re, bPrev.re), aa);
      const double c = sumIn<O>(productIn<O>(b.im, bPrev.im), bba);
      s.G = sumIn<O>(s.G, static_cast<Real>((((n - 1.0) * (n + 1.0)) / n) * c));
    }

    sigma = -sigma;
    if constexpr (kFull) {
      // Qext: (2n+1) Re(a_n + b_n); Qabs: (2n+1) times the shares of a_n and b_n; Qbk:
      // (2n+1) sigma (a_n - b_n), sigma = (-1)^(n+1).
      s.ext = sumIn<O>(s.ext, productIn<O>(sumIn<O>(a.re, b.re), twoNPlus1));
      s.abs = sumIn<O>(s.abs, productIn<O>(sumIn<O>(absorbedA, absorbedB), twoNPlus1));
      const double signedWeight = twoNPlus1 * sigma;
      s.back = {sumIn<O>(s.back.re, productIn<O>(a.re - b.re, signedWeight)),
                sumIn<O>(s.back.im, productIn<O>(a.im - b.im, signedWeight))};
      if (out != nullptr) {
        out->a[k - 1] = a;
        out->b[k - 1] = b;
      }
      if (internal) {
        const Complex64 nOverMx = smithQuotient<O>(Complex64{n, 0.0}, mx);
        psiMx =
            smithQuotient<O>(psiMx, {sumIn<O>(D[k].re, nOverMx.re), sumIn<O>(D[k].im, nOverMx.im)});
        out->c[k - 1] = smithQuotient<O>(Complex64{md.im, -md.re}, times<O>(psiMx, Db));
        out->d[k - 1] = smithQuotient<O>(Complex64{0.0, -1.0}, times<O>(psiMx, Da));
      }
    }
    angular.addTerm(n, a, b, w, sigma);

    psiPrev2 = psiPrev;
    psiPrev = psi;
    chiPrev2 = chiPrev;
    chiPrev = chi;
  }
  sums = s;
  return angular.finish();
}

}  // namespace scattering
