// The coefficient source of a homogeneous sphere: the geometry as data (x, m and the table of
// D_n(m x)) and the Riccati-Bessel recurrences that yield, term by term, a_n and b_n with their
// shares of the absorption, and on request the coefficients of the field inside, c_n and d_n. The
// consumers (consumers/efficiency_sums.hpp, the angular sweep, the caller's arrays) take each term
// as it comes through the series loop (series_loop.hpp), which takes any CoefficientSource; a
// layered sphere is another source of the same terms (layered_source.hpp), sharing the functions
// of the outer x and the form of a_n, b_n written here.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/double_double.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/series/coefficient_forms.hpp"

namespace scattering {

// A homogeneous sphere as the source reads it: x and m in binary64, the term count and D_n(m x),
// n = 1 .. N. psi_n(x) comes from its upward recurrence up to n = upwardEnd, and above it
// (binary64 only) from psi_n = psi_{n-1} / (Dx[n] + n/x), Dx[n] = D_n(x): where psi_n falls off
// (n > x) the upward recurrence loses about as many digits as psi_n falls, the quotient none.
// A layered source reads x, N, upwardEnd and Dx only.
// A binary64 sphere whose recurrence of D_n(m x) starts above this takes psi_n(x) and chi_n(x)
// with their rounding carried (SeriesInput::carried). Their plain recurrences drift by about
// sqrt(n) ulps, which moves Qext, Qsca and Qabs by up to about sqrt(x) ulps and Qbk, whose terms
// add up to about x times its value, by up to about x ulps: at x = 1.3e5, m = 1.5 + 0.01i that is
// 116, 178, 229 and 5950 times their floor, carried 0.5, 0.9, 0.1 and 654. Shorter series run in
// the sphere lanes (kMaxLaneStart, which must not exceed this), which take the plain recurrences.
inline constexpr std::int32_t kCarriedRecurrenceStart = 16384;

// Whether a binary64 series whose recurrence of D_n(m x) starts at nstart carries the rounding of
// psi_n(x) and chi_n(x).
constexpr bool takesCarriedRecurrences(std::int32_t nstart) {
  return nstart > kCarriedRecurrenceStart;
}

struct SeriesInput {
  double x;
  Complex64 m;
  std::int32_t N;
  const Complex64* D;
  std::int32_t upwardEnd;
  const double* Dx = nullptr;
  // D holds D_n(m x) at index n - dBase and Dx holds D_n(x) at index n - dxBase: 0 for whole
  // tables, the first n of what they hold for the segments of a streamed recurrence
  // (log_derivative_stream.hpp).
  std::int32_t dBase = 0;
  std::int32_t dxBase = 0;
  // psi_n(x) and chi_n(x) with the rounding of their recurrences carried (binary64 only; a
  // series of takesCarriedRecurrences): they would otherwise drift by about sqrt(n) ulps, 2e-12
  // of their modulus near n = x = 1e8.
  bool carried = false;
  // When given (binary64 only), the differences E_n, F_n of coefficient_forms.hpp, n = 1 .. N at
  // index n - diffBase (0 for the whole table; a streamed window's as dBase): a_n and b_n then
  // come from their forms without cancellation.
  const TermDifferences* diff = nullptr;
  std::int32_t diffBase = 0;
  // A perfect conductor (binary64 only): a_n and b_n of coefficient_forms.hpp from psi_n and
  // chi_n alone (D and m are not read), and c_n = d_n = 0.
  bool conductor = false;
};

// The coefficients of term n. absorbedA, absorbedB: the shares Re a_n - |a_n|^2 and
// Re b_n - |b_n|^2 of the absorption (with Absorption only, else 0); c, d only when asked for.
struct SphereTerm {
  Complex64 a, b;
  double absorbedA = 0.0, absorbedB = 0.0;
  Complex64 c = {0.0, 0.0}, d = {0.0, 0.0};
  // a_n - b_n formed without the difference of the two (see differenceTermOf), when `formed`;
  // else the sums take a_n - b_n.
  bool formed = false;
  Complex64 aMinusB = {0.0, 0.0};
};

// A coefficient source: next(k) yields the coefficients of term n = k, called for k = 1, 2, ..
// in turn.
template <class S>
concept CoefficientSource = requires(S source, std::int32_t k) {
  { source.next(k) } -> std::same_as<SphereTerm>;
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

// The functions of the real size parameter x at term n = k (k = 1, 2, .. in turn): psi_n, xi_n =
// psi_n - i chi_n, and psi_{n-1}, chi_{n-1}, with n/x.
struct OutsideTerm {
  double nOverX;
  double psi;
  Complex64 xi;
  double psiPrev, chiPrev;
};

// psi_n(x) and chi_n(x) by upward recurrence from psi_0 = sin x, psi_{-1} = cos x, chi_0 = cos x,
// chi_{-1} = -sin x: psi_n = (2n-1) psi_{n-1}/x - psi_{n-2} (Full: past in.upwardEnd, psi_{n-1} /
// (D_n(x) + n/x)), the same recurrence for chi_n.
template <bool Full>
class OutsideFunctions {
 public:
  explicit OutsideFunctions(const SeriesInput& in) : in_(in) {
    const double sinx = std::sin(in.x), cosx = std::cos(in.x);
    psiPrev_ = sinx;
    psiPrev2_ = cosx;
    chiPrev_ = cosx;
    chiPrev2_ = -sinx;
    hi1_ = Pair{sinx, cosx};
    hi2_ = Pair{cosx, -sinx};
    lo1_ = Pair{0.0, 0.0};
    lo2_ = Pair{0.0, 0.0};
    xSplit_ = double_double_detail::split(Pair{in.x, in.x});
    inverseX_ = 1.0 / in.x;
  }

  OutsideTerm next(std::int32_t k) {
    if constexpr (Full) {
      if (in_.carried) return nextCarried(k);
    }
    const double xd = in_.x;
    const double n = static_cast<double>(k);
    const double f = 2.0 * n + -1.0;  // 2n - 1
    const double nOverX = n / xd;
    double psi;
    if constexpr (Full) {
      psi = k <= in_.upwardEnd ? (psiPrev_ * f) / xd - psiPrev2_
                               : psiPrev_ / (in_.Dx[k - in_.dxBase] + nOverX);
    } else {
      psi = (psiPrev_ * f) / xd - psiPrev2_;
    }
    const double chiStep = (chiPrev_ * f) / xd;
    const double chi = chiStep - chiPrev2_;
    const OutsideTerm t = {nOverX, psi, {psi, chiPrev2_ - chiStep}, psiPrev_, chiPrev_};
    psiPrev2_ = psiPrev_;
    psiPrev_ = psi;
    chiPrev2_ = chiPrev_;
    chiPrev_ = chi;
    return t;
  }

 private:
  // The same recurrences with each one's rounding carried (in.carried): hi_n by the steps above
  // and lo_n, the part of the value hi_n lost, by the same recurrence driven by each step's exact
  // error (TwoProduct, the remainder of the quotient, TwoSum):
  //   hi_n = fl(fl(fl(hi_{n-1} f) / x) - hi_{n-2}),  f = 2n-1,
  //   lo_n = lo_{n-1} f/x - lo_{n-2} + (error of hi_n),
  // each function handed out as fl(hi_n + lo_n). The corrections are products with 1/x: only the
  // hi_n steps are divisions. psi_n and chi_n run side by side, psi in lane 0 and chi in lane 1 of
  // a pair, each lane by the same operations as alone.
  using Pair = double __attribute__((vector_size(16)));

  // hi, lo of the next functions from those of n-1 (hi1, lo1) and n-2 (hi2, lo2).
  void carriedStep(double f, double fOverX, Pair& hi, Pair& lo) const {
    using namespace double_double_detail;
    const Pair xd = {in_.x, in_.x};
    const DoubleDoubleOf<Pair> t = twoProduct(hi1_, Pair{f, f});  // hi_{n-1} f = t.hi + t.lo
    const Pair q = t.hi / xd;
    const DoubleDoubleOf<Pair> qx = twoProductSplit(q, xd, xSplit_);
    const Pair remainder = ((t.hi - qx.hi) - qx.lo) + t.lo;  // hi_{n-1} f - q x
    const DoubleDoubleOf<Pair> s = twoSum(q, -hi2_);         // q - hi_{n-2} = s.hi + s.lo
    const Pair error = s.lo + remainder * inverseX_;
    hi = s.hi;
    lo = (lo1_ * fOverX - lo2_) + error;
  }

  OutsideTerm nextCarried(std::int32_t k) {
    const double xd = in_.x;
    const double n = static_cast<double>(k);
    const double nOverX = n / xd;
    const double f = 2.0 * n + -1.0;  // 2n - 1
    const double fOverX = f * inverseX_;
    Pair hi, lo;
    carriedStep(f, fOverX, hi, lo);
    const Pair value = hi + lo;
    double psiValue = value[0];
    if (k > in_.upwardEnd) {
      psiValue = psiPrev_ / (in_.Dx[k - in_.dxBase] + nOverX);
      hi[0] = psiValue;
      lo[0] = 0.0;
    }
    const double chiValue = value[1];
    const OutsideTerm t = {nOverX, psiValue, {psiValue, -chiValue}, psiPrev_, chiPrev_};
    hi2_ = hi1_;
    lo2_ = lo1_;
    hi1_ = hi;
    lo1_ = lo;
    psiPrev_ = psiValue;
    chiPrev_ = chiValue;
    return t;
  }

  const SeriesInput& in_;
  double psiPrev_, psiPrev2_;  // psi_{n-1}, psi_{n-2}
  double chiPrev_, chiPrev2_;  // chi_{n-1}, chi_{n-2}
  // With in.carried: the high and low parts of (psi, chi) at n-1 and n-2, the split of x, and 1/x.
  Pair hi1_, lo1_, hi2_, lo2_;
  DoubleDoubleOf<Pair> xSplit_;
  double inverseX_;
};

// a_n and b_n of term o from the logarithmic derivatives ta (D_n/m for a homogeneous sphere) and
// tb (m D_n), with their shares of the absorption when Absorption; their denominators in Da, Db.
template <NaNOrder O, bool Absorption>
SphereTerm termOf(const OutsideTerm& o, Complex64 ta, Complex64 tb, Complex64& Da, Complex64& Db) {
  SphereTerm t;
  t.a = series_detail::coefficient<O, Absorption>(ta, o.nOverX, o.psi, o.xi, o.psiPrev, o.chiPrev,
                                                  t.absorbedA, Da);
  t.b = series_detail::coefficient<O, Absorption>(tb, o.nOverX, o.psi, o.xi, o.psiPrev, o.chiPrev,
                                                  t.absorbedB, Db);
  return t;
}

// a_n and b_n of term o from the differences e of coefficient_forms.hpp (upward: psi_n from its
// upward recurrence), with ta = D_n/m and tb = m D_n for the rest of q; their denominators in
// Da, Db.
template <NaNOrder O>
SphereTerm differenceTermOf(const OutsideTerm& o, const TermDifferences& e, bool upward,
                            Complex64 ta, Complex64 tb, Complex64& Da, Complex64& Db) {
  SphereTerm t;
  const double chi = -o.xi.im;
  const Complex64 qa = {sumIn<O>(ta.re, o.nOverX), ta.im + 0.0};
  const Complex64 qb = {sumIn<O>(tb.re, o.nOverX), tb.im + 0.0};
  t.a = coefficientOfDifference<O>(e.F, qa, upward, o.psi, o.psiPrev, chi, o.chiPrev, t.absorbedA,
                                   Da);
  t.b = coefficientOfDifference<O>(e.E, qb, upward, o.psi, o.psiPrev, chi, o.chiPrev, t.absorbedB,
                                   Db);
  // Near m = 1, a_n - b_n is far below a_n (1e-4 of it at x = 1e4, m = 1 + 1e-8i): with both
  // denominators of the upward forms, Da = F_n xi_n - i/psi_n and Db = E_n xi_n - i/psi_n,
  //   a_n - b_n = -i (F_n - E_n) / (Da Db),
  // F_n - E_n = (1/m - m) D_n(m x), which has no cancellation.
  if (upward && std::isfinite(e.F.re) && std::isfinite(e.F.im) && std::isfinite(e.E.re) &&
      std::isfinite(e.E.im)) {
    const Complex64 difference = {e.F.re - e.E.re, e.F.im - e.E.im};
    const Complex64 q = smithQuotient<O>(Complex64{difference.im, -difference.re}, Da);
    t.aMinusB = smithQuotient<O>(q, Db);
    t.formed = true;
  }
  return t;
}

// psi[k] = psi_k(x), k = 0 .. in.upwardEnd, the values the series of `in` takes (binary64), for
// the recurrence of the differences (coefficient_forms.hpp).
inline void upwardPsiOf(const SeriesInput& in, double* psi) {
  OutsideFunctions<true> outside(in);
  psi[0] = std::sin(in.x);
  for (std::int32_t k = 1; k <= in.upwardEnd; ++k)
    psi[k] = outside.next(k).psi;
}

// The terms n = 1, 2, .. of one sphere, each sum of two values that may both be NaN in the NaN
// order O. Full: the binary64 series (psi_n above upwardEnd by its quotient, the shares of the
// absorption); otherwise the program's. With `internal`, also c_n and d_n from the denominators
// Da, Db of a_n, b_n and psi_n(m x) = psi_{n-1}(m x) / (D_n(m x) + n/(m x)), psi_0 = sin(m x):
//   c_n = -i m / (psi_n(m x) Db),  d_n = -i / (psi_n(m x) Da)
// (the boundary conditions at the surface with the Wronskian psi_{n-1} chi_n - psi_n chi_{n-1} =
// 1).
template <NaNOrder O, bool Full>
class SphereSource {
 public:
  SphereSource(const SeriesInput& in, bool internal) : in_(in), outside_(in), internal_(internal) {
    if (internal_ && !in.conductor) {
      mx_ = timesReal<O>(in.m, in.x);
      psiMx_ = {std::sin(mx_.re) * std::cosh(mx_.im), std::cos(mx_.re) * std::sinh(mx_.im)};
    }
  }

  // The coefficients of term k (k = 1, 2, .. in turn), n = k.
  SphereTerm next(std::int32_t k) {
    const Complex64 md = in_.m;
    const Complex64* D = in_.D;
    const OutsideTerm o = outside_.next(k);
    if (Full && in_.conductor) {
      SphereTerm t;
      conductorCoefficients<O>(o.nOverX, o.psi, -o.xi.im, o.psiPrev, o.chiPrev, t.a, t.b);
      return t;
    }
    Complex64 Da, Db;
    SphereTerm t = Full && in_.diff != nullptr
                       ? differenceTermOf<O>(o, in_.diff[k - in_.diffBase], k <= in_.upwardEnd,
                                             smithQuotient<O>(D[k - in_.dBase], md),
                                             times<O>(md, D[k - in_.dBase]), Da, Db)
                       : termOf<O, Full>(o, smithQuotient<O>(D[k - in_.dBase], md),
                                         times<O>(md, D[k - in_.dBase]), Da, Db);
    if (internal_) {
      const double n = static_cast<double>(k);
      const Complex64 nOverMx = smithQuotient<O>(Complex64{n, 0.0}, mx_);
      psiMx_ = smithQuotient<O>(psiMx_, {sumIn<O>(D[k - in_.dBase].re, nOverMx.re),
                                         sumIn<O>(D[k - in_.dBase].im, nOverMx.im)});
      t.c = smithQuotient<O>(Complex64{md.im, -md.re}, times<O>(psiMx_, Db));
      t.d = smithQuotient<O>(Complex64{0.0, -1.0}, times<O>(psiMx_, Da));
    }
    return t;
  }

 private:
  const SeriesInput& in_;
  OutsideFunctions<Full> outside_;
  bool internal_;
  Complex64 mx_ = {0.0, 0.0}, psiMx_ = {0.0, 0.0};  // m x and psi_{n-1}(m x), when internal
};

}  // namespace scattering
