#include "scattering/series/converged_series_length.hpp"

#include <cmath>

namespace scattering {
namespace {

// N = ceil(x + kCubeRootTerms x^(1/3) + kExtraTerms). Past n = x the terms fall off faster than
// exponentially, at a rate set by (n - x)/x^(1/3). The high-precision calculation of 63 spheres in
// tests/data/reference (40 digits or more) from x = 0.1 to 9e4 (m from 0.75 to 10+10i) finds every
// partial sum of Qext, Qsca, Qabs, Qbk, g and of S_1 and S_2 (where |S| is at least 1e-6 of its
// largest value) within 1e-15 of its limit from N = 6, 9, 25, 134, 1072, 10159 and 90309 terms on
// (at x = 0.1, 1, 10, 100, 1e3, 1e4, 9e4); this rule gives 7, 12, 31, 141, 1083, 10176 and 90362,
// and meets 1e-16 on all but a narrow resonance just past x = 1e4. The program's x + 4 x^(1/3) + 2
// stops where terms of 1e-6 remain.
constexpr double kCubeRootTerms = 8.0;
constexpr double kExtraTerms = 3.0;
// NSTART = M + kStartExtra + kStartCubeRoot ceil(M^(1/3)), M = max(N, ceil |m x|). The error of the
// zero start dies out above M like the terms past x, as exp of -(n - M)/M^(1/3): the same study
// needs up to 8.0 M^(1/3) steps (lossless and weakly absorbing spheres with |m x| > N) before
// D_1 .. D_N have the bits of a start far above; twice that is taken.
constexpr double kStartExtra = 15.0;
constexpr double kStartCubeRoot = 16.0;

double startAbove(double top) {
  return top + kStartExtra + kStartCubeRoot * std::ceil(std::cbrt(top));
}

}  // namespace

SeriesLength64 seriesLength64(double x, double modulusMx) {
  SeriesLength64 s;
  const double terms = std::ceil(x + kCubeRootTerms * std::cbrt(x) + kExtraTerms);
  const double mx = std::isnan(modulusMx) ? 0.0 : std::ceil(modulusMx);
  const double top = mx > terms ? mx : terms;
  const double start = startAbove(top);
  if (!(start <= static_cast<double>(kMaxSeriesLength64))) {
    s.exceedsLimit = true;
    return s;
  }
  s.N = static_cast<std::int32_t>(terms);
  s.NSTART = static_cast<std::int32_t>(start);
  return s;
}

std::int32_t realRecurrenceStart64(std::int32_t N) {
  return static_cast<std::int32_t>(startAbove(static_cast<double>(N)));
}

}  // namespace scattering
