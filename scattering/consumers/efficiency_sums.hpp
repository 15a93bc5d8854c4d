// The efficiency sums of a sphere's series, the consumer step that adds each term's coefficients
// to them in the precision of the sums.
#pragma once

#include <cstdint>
#include <type_traits>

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
template <NaNOrder O, class Real>
class EfficiencySumsStep {
 public:
  // Adds term n = k (k = 1, 2, .. in turn): a_n, b_n, their shares of the absorption (binary64),
  // w_n = (2n+1)/(n(n+1)) and sigma = (-1)^(n+1).
  void add(std::int32_t k, Complex64 a, Complex64 b, double absorbedA, double absorbedB, double w,
           double sigma) {
    const double n = static_cast<double>(k);
    const double twoNPlus1 = 2.0 * n + 1.0;

    // Qsca sum: (2n+1)(|a_n|^2 + |b_n|^2).
    const double modA = scaledModulus<O>(a), modB = scaledModulus<O>(b);
    const double squares = sumIn<O>(modA * modA, modB * modB);
    s_.Q = sumIn<O>(s_.Q, static_cast<Real>(squares * twoNPlus1));

    // g sum: w_n Re(a_n conj b_n) + ((n-1)(n+1)/n) Re(a_{n-1} conj a_n + b_{n-1} conj b_n).
    const double ab = sumIn<O>(productIn<O>(b.re, a.re), productIn<O>(b.im, a.im));
    s_.G = sumIn<O>(s_.G, static_cast<Real>(ab * w));
    if (k > 1) {
      const double aa = sumIn<O>(productIn<O>(a.im, aPrev_.im), productIn<O>(a.re, aPrev_.re));
      const double bba = sumIn<O>(productIn<O>(b.re, bPrev_.re), aa);
      const double c = sumIn<O>(productIn<O>(b.im, bPrev_.im), bba);
      s_.G = sumIn<O>(s_.G, static_cast<Real>((((n - 1.0) * (n + 1.0)) / n) * c));
    }

    if constexpr (std::is_same_v<Real, double>) {
      // Qext: (2n+1) Re(a_n + b_n); Qabs: (2n+1) times the shares of a_n and b_n; Qbk:
      // (2n+1) sigma (a_n - b_n), sigma = (-1)^(n+1).
      s_.ext = sumIn<O>(s_.ext, productIn<O>(sumIn<O>(a.re, b.re), twoNPlus1));
      s_.abs = sumIn<O>(s_.abs, productIn<O>(sumIn<O>(absorbedA, absorbedB), twoNPlus1));
      const double signedWeight = twoNPlus1 * sigma;
      s_.back = {sumIn<O>(s_.back.re, productIn<O>(a.re - b.re, signedWeight)),
                 sumIn<O>(s_.back.im, productIn<O>(a.im - b.im, signedWeight))};
    } else {
      (void)absorbedA;
      (void)absorbedB;
      (void)sigma;
    }
    aPrev_ = a;
    bPrev_ = b;
  }

  const SeriesSums<Real>& sums() const { return s_; }

 private:
  SeriesSums<Real> s_;
  Complex64 aPrev_ = {0.0, 0.0}, bPrev_ = {0.0, 0.0};  // a_{n-1}, b_{n-1}
};

}  // namespace scattering
