// The efficiency sums of a sphere's series, the consumer step that adds each term's coefficients
// to them in the precision of the sums.
#pragma once

#include <cstdint>
#include <type_traits>

#include "scattering/arith/compensated_sum.hpp"
#include "scattering/arith/complex.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"

namespace scattering {

// The unnormalised efficiency sums in the precision Real:
//   Q = sum (2n+1)(|a_n|^2 + |b_n|^2)
//   G = sum w_n Re(a_n conj b_n) + ((n-1)(n+1)/n) Re(a_{n-1} conj a_n + b_{n-1} conj b_n)
// and with binary64 also
//   ext  = sum (2n+1) Re(a_n + b_n)
//   abs  = sum (2n+1) (Re a_n - |a_n|^2 + Re b_n - |b_n|^2)
//   back = sum (2n+1) (-1)^(n+1) (a_n - b_n)
template <class Real>
struct SeriesSums;
template <>
struct SeriesSums<float> {
  float Q = 0.0f, G = 0.0f;
};
template <>
struct SeriesSums<double> {
  double Q = 0.0, G = 0.0, ext = 0.0, abs = 0.0;
  Complex64 back = {0.0, 0.0};
};

// The sums above term by term, each sum of two values that may both be NaN in the NaN order O.
// The binary32 sums are plain sums; the binary64 ones carry the rounding error of each addition
// (CompensatedSum): at large x the sums run over about x terms, each of which may be up to about
// x times the sum (Qbk's alternating sum), and a plain binary64 sum then loses up to
// log10(x) + log10(sqrt(x)) digits.
template <NaNOrder O, class Real>
class EfficiencySumsStep {
 public:
  // Adds term n = k (k = 1, 2, .. in turn): a_n, b_n, their shares of the absorption (binary64),
  // w_n = (2n+1)/(n(n+1)) and sigma = (-1)^(n+1).
  void add(std::int32_t k, Complex64 a, Complex64 b, double absorbedA, double absorbedB, double w,
           double sigma) {
    add(k, a, b, absorbedA, absorbedB, w, sigma, {a.re - b.re, a.im - b.im});
  }

  // The same with a_n - b_n given (formed without the difference, binary64).
  void add(std::int32_t k, Complex64 a, Complex64 b, double absorbedA, double absorbedB, double w,
           double sigma, Complex64 aMinusB) {
    const double n = static_cast<double>(k);
    addMeasured(k, a, b, scaledModulus<O>(a), scaledModulus<O>(b), ((n - 1.0) * (n + 1.0)) / n,
                absorbedA, absorbedB, w, sigma, aMinusB);
  }

  // The same with |a_n|, |b_n| and (n-1)(n+1)/n given as add forms them (terms made in lanes).
  void addMeasured(std::int32_t k, Complex64 a, Complex64 b, double modA, double modB,
                   double gWeight, double absorbedA, double absorbedB, double w, double sigma) {
    addMeasured(k, a, b, modA, modB, gWeight, absorbedA, absorbedB, w, sigma,
                {a.re - b.re, a.im - b.im});
  }
  void addMeasured(std::int32_t k, Complex64 a, Complex64 b, double modA, double modB,
                   double gWeight, double absorbedA, double absorbedB, double w, double sigma,
                   Complex64 aMinusB) {
    const double n = static_cast<double>(k);
    const double twoNPlus1 = 2.0 * n + 1.0;

    // Qsca sum: (2n+1)(|a_n|^2 + |b_n|^2).
    const double squares = sumIn<O>(modA * modA, modB * modB);
    addTo(s_.Q, Q_, squares * twoNPlus1);

    // g sum: w_n Re(a_n conj b_n) + ((n-1)(n+1)/n) Re(a_{n-1} conj a_n + b_{n-1} conj b_n).
    const double ab = sumIn<O>(productIn<O>(b.re, a.re), productIn<O>(b.im, a.im));
    addTo(s_.G, G_, ab * w);
    if (k > 1) {
      const double aa = sumIn<O>(productIn<O>(a.im, aPrev_.im), productIn<O>(a.re, aPrev_.re));
      const double bba = sumIn<O>(productIn<O>(b.re, bPrev_.re), aa);
      const double c = sumIn<O>(productIn<O>(b.im, bPrev_.im), bba);
      addTo(s_.G, G_, gWeight * c);
    }

    if constexpr (kFull) {
      // Qext: (2n+1) Re(a_n + b_n); Qabs: (2n+1) times the shares of a_n and b_n; Qbk:
      // (2n+1) sigma (a_n - b_n), sigma = (-1)^(n+1).
      ext_.add(productIn<O>(sumIn<O>(a.re, b.re), twoNPlus1));
      abs_.add(productIn<O>(sumIn<O>(absorbedA, absorbedB), twoNPlus1));
      const double signedWeight = twoNPlus1 * sigma;
      backRe_.add(productIn<O>(aMinusB.re, signedWeight));
      backIm_.add(productIn<O>(aMinusB.im, signedWeight));
    } else {
      (void)aMinusB;
      (void)absorbedA;
      (void)absorbedB;
      (void)sigma;
    }
    aPrev_ = a;
    bPrev_ = b;
  }

  // The sums of the terms added so far.
  SeriesSums<Real> sums() const {
    if constexpr (kFull) {
      SeriesSums<Real> s;
      s.Q = Q_.value();
      s.G = G_.value();
      s.ext = ext_.value();
      s.abs = abs_.value();
      s.back = {backRe_.value(), backIm_.value()};
      return s;
    } else {
      return s_;
    }
  }

 private:
  static constexpr bool kFull = std::is_same_v<Real, double>;

  // A term of the Qsca or g sum: added to the binary32 sum, or to the compensated binary64 one.
  static void addTo(Real& plain, CompensatedSum<O>& compensated, double term) {
    if constexpr (kFull) {
      (void)plain;
      compensated.add(term);
    } else {
      plain = sumIn<O>(plain, static_cast<Real>(term));
    }
  }

  SeriesSums<Real> s_;                                     // binary32: the sums; binary64: unused
  CompensatedSum<O> Q_, G_, ext_, abs_, backRe_, backIm_;  // binary64
  Complex64 aPrev_ = {0.0, 0.0}, bPrev_ = {0.0, 0.0};      // a_{n-1}, b_{n-1}
};

}  // namespace scattering
