#include "scattering/series_length64.hpp"

#include <cmath>

namespace scattering {
namespace {

// N = ceil(x + kCubeRootTerms x^(1/3) + kExtraTerms).
constexpr double kCubeRootTerms = 4.3;
constexpr double kExtraTerms = 3.0;
// NSTART = max(N, ceil |m x|) + kStartExtra + kStartCubeRoot ceil(|m x|^(1/3)).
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
