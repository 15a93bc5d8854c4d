#include "scattering/series_length64.hpp"

#include <cmath>

namespace scattering {
namespace {

// N = ceil(x + kCubeRootTerms x^(1/3) + kExtraTerms). Past n = x the terms fall off faster than
// exponentially, at a rate set by (n - x)/x^(1/3); a 50-digit calculation of spheres from x = 0.1
// to 9e4 (m from 0.75 to 10+10i) finds every partial sum of Qext, Qsca, Qabs, Qbk, g and of S_1
// and S_2 (where |S| is at least 1e-6 of its largest value) within 1e-15 of its limit from
// N = 6, 9, 25, 134, 1072, 10159 and 90309 terms on at x = 0.1, 1, 10, 100, 1e3, 1e4 and 9e4: at
// most x + 7.4 x^(1/3) + 1. The program's x + 4 x^(1/3) + 2 stops while terms of 1e-6 remain.
constexpr double kCubeRootTerms = 7.5;
constexpr double kExtraTerms = 2.0;
// NSTART = max(N, ceil |m x|) + kStartExtra + kStartCubeRoot ceil(|m x|^(1/3)), the program's
// margin above its NMX: the error of the zero start falls off as the terms do, and moving the
// start 5000 terms further up leaves every D_n of the series at x = 1e4 the same to the last bit.
constexpr double kStartExtra = 16.0;
constexpr double kStartCubeRoot = 8.0;

}  // namespace

SeriesLength64 seriesLength64(double x, double modulusMx) {
  SeriesLength64 s;
  const double terms = std::ceil(x + kCubeRootTerms * std::cbrt(x) + kExtraTerms);
  const double mx = std::isnan(modulusMx) ? 0.0 : std::ceil(modulusMx);
  const double start =
      (mx > terms ? mx : terms) + kStartExtra + kStartCubeRoot * std::ceil(std::cbrt(mx));
  if (!(start <= static_cast<double>(kMaxSeriesLength64))) {
    s.exceedsLimit = true;
    return s;
  }
  s.N = static_cast<std::int32_t>(terms);
  s.NSTART = static_cast<std::int32_t>(start);
  return s;
}

}  // namespace scattering
