// The series loop of one sphere, written once for both precisions of its efficiency sums and for
// any coefficient source: each term of the source (sphere_source.hpp for a homogeneous sphere:
// the Riccati-Bessel functions, a_n and b_n, and c_n, d_n on request; layered_source.hpp for a
// layered one) handed to the consumers in turn: the efficiency sums
// (consumers/efficiency_sums.hpp), the caller's arrays of coefficients, and the angular work. With
// binary32 sums it is the program's loop, Qsca and g carried in binary32 and Qext and Qbk left to
// the amplitudes at 0 and 180 degrees; with binary64 sums every efficiency has its own binary64
// sum, so that the angles may be any.
#pragma once

#include <cstdint>
#include <type_traits>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/consumers/efficiency_sums.hpp"
#include "scattering/series/coefficient_progress.hpp"
#include "scattering/series/log_derivative_stream.hpp"
#include "scattering/series/sphere_source.hpp"
#include "scattering/series/stop_point.hpp"

namespace scattering {

// Where a_n and b_n go, n = 1 .. N at index n-1, when they are wanted; and, when c is not null,
// the coefficients of the field inside the sphere c_n and d_n (see runSeries).
struct CoefficientOut {
  Complex64* a;
  Complex64* b;
  Complex64* c = nullptr;
  Complex64* d = nullptr;
  // When given, the terms written are published to it as they are (coefficient_progress.hpp).
  CoefficientProgress* progress = nullptr;
};

// The series loop for n = 1 .. N over the terms of `source` with its efficiency sums and the
// angular work on `angular`, each sum of two values that may both be NaN in the NaN order O.
// Returns angular.finish(): false when the lane path met a value that is not finite and the series
// must be redone on the scalar path. With out (binary64) the coefficients a_n, b_n go to its
// arrays, and with out->c also the internal coefficients c_n, d_n (from a source that gives them).
// With a feed (a streamed D_n, binary64) the source's D_n is filled window by window as the terms
// reach it.
template <NaNOrder O, class Real, CoefficientSource Source>
bool runSeries(Source& source, std::int32_t N, AngularSweep<O>& angular, SeriesSums<Real>& sums,
               const CoefficientOut* out = nullptr, LogDerivativeFeed* feed = nullptr) {
  constexpr bool kFull = std::is_same_v<Real, double>;
  const bool internal = out != nullptr && out->c != nullptr;
  EfficiencySumsStep<O, Real> efficiencies;
  double sigma = -1.0;
  std::int32_t fed = 0;  // the last n of D_n in in.D, with a feed
  // Without angles no term goes to the sweep: a coefficient that is not finite shows in the sums.
  const bool angled = !angular.empty();

  for (std::int32_t k = 1; k <= N; ++k) {
    sphereStopPoint(k);
    if (feed != nullptr && k > fed) fed = feed->fill(k);
    const double n = static_cast<double>(k);
    const SphereTerm t = source.next(k);
    const double w = (2.0 * n + 1.0) / ((n + 1.0) * n);
    sigma = -sigma;
    if (t.formed)
      efficiencies.add(k, t.a, t.b, t.absorbedA, t.absorbedB, w, sigma, t.aMinusB);
    else
      efficiencies.add(k, t.a, t.b, t.absorbedA, t.absorbedB, w, sigma);
    if constexpr (kFull) {
      if (out != nullptr) {
        out->a[k - 1] = t.a;
        out->b[k - 1] = t.b;
        if (out->progress != nullptr && (k % kTermsPerPublication == 0 || k == N))
          out->progress->publish(k);
      }
      if (internal) {
        out->c[k - 1] = t.c;
        out->d[k - 1] = t.d;
      }
    }
    if (angled) angular.addTerm(n, t.a, t.b, w, sigma);
  }
  sums = efficiencies.sums();
  return angular.finish();
}

}  // namespace scattering
