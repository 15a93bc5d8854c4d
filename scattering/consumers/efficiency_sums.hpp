// The efficiency sums of a sphere's series as the series adds to them term by term, in the
// precision of the sums.
#pragma once

#include "scattering/arith/complex.hpp"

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

}  // namespace scattering
