#include "scattering/series/program_series_length.hpp"

#include <bit>
#include <cmath>

#include "scattering/series/series_limits.hpp"

namespace scattering {
namespace {

// The binary32 value nearest 0.3333 (not 1/3): the exponent of the term-count estimate.
constexpr float kEstimateExponent = std::bit_cast<float>(0x3EAAA64Cu);  // 0.33329999
// NMX lies this many terms above the larger of the estimate and |m x|.
constexpr double kRecurrenceExtra = 15.0;

// Round half away from zero, in binary64: add 0.5 with the sign of v, then truncate.
double roundHalfAway(double v) {
  return std::trunc(v + std::copysign(0.5, v));
}

}  // namespace

SeriesLength seriesLength(float x, double modulusMx) {
  SeriesLength s;
  const float r = std::pow(x, kEstimateExponent);  // binary32 power
  float E = 4.0f * r;
  E = E + x;
  E = E + 2.0f;
  const double estimate = E;
  if (std::isnan(estimate)) return s;  // no series: N = 0, no recurrence, no limit test
  s.hasSeries = true;

  const double M = modulusMx > estimate ? modulusMx : estimate;
  const double nmx = roundHalfAway(M) + kRecurrenceExtra;
  if (!(nmx <= static_cast<double>(kMaxSeriesLength))) {
    s.exceedsLimit = true;
    return s;
  }
  s.NMX = static_cast<std::int32_t>(nmx);
  s.N = static_cast<std::int32_t>(roundHalfAway(estimate));
  s.NSTART = s.NMX + kStartMarginFactor * startMarginCube(modulusMx);
  return s;
}

}  // namespace scattering
