// The program's rule of the series length, which the binary32 results follow: how many terms the
// series needs (N) and how far the downward recurrence of D_n runs (NMX and the start NSTART above
// it). converged_series_length.hpp has the binary64 results' rule.
#pragma once

#include <cstdint>

namespace scattering {

struct SeriesLength {
  bool hasSeries = false;     // false when the estimate is not a number (x < 0 or x NaN)
  bool exceedsLimit = false;  // NMX > kMaxSeriesLength (also beyond 32 bits, and for infinite x)
  std::int32_t N = 0;         // number of series terms
  std::int32_t NMX = 0;       // length of the recurrence the limit is tested on
  std::int32_t NSTART = 0;    // where the downward recurrence of D_n starts, NSTART >= NMX
};

// E = (4 x^0.3333 + x) + 2 in binary32; N = E rounded half away from zero;
// NMX = max(|m x|, E) rounded the same way, + 15.
SeriesLength seriesLength(float x, double modulusMx);

// The recurrence of D_n starts kStartMarginFactor * startMarginCube(|m x|) terms above NMX, far
// enough for the error of its zero start to have died out by n = NMX.
inline constexpr std::int32_t kStartMarginFactor = 8;

// Smallest c >= 1 with c*c*c >= |m x| in binary64 (1 when |m x| is NaN). |m x| must not be
// infinite.
constexpr std::int32_t startMarginCube(double modulusMx) {
  std::int32_t c = 1;
  while (static_cast<double>(c) * static_cast<double>(c) * static_cast<double>(c) < modulusMx)
    ++c;
  return c;
}

}  // namespace scattering
