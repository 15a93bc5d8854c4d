// The converged rule of the series length, which the binary64 results follow: how many terms the
// series needs and where its downward recurrence of D_n starts, long enough that the terms left
// out no longer move any efficiency or amplitude in binary64. program_series_length.hpp has the
// program's rule.
#pragma once

#include <cstdint>

#include "callvorel/limits.hpp"

namespace scattering {

// The longest recurrence of D_n a binary64 sphere may have.
inline constexpr std::int64_t kMaxSeriesLength64 = callvorel::kMaxSeriesLength64;

struct SeriesLength64 {
  bool exceedsLimit = false;  // NSTART > kMaxSeriesLength64 (also for an infinite x)
  std::int32_t N = 0;         // number of series terms
  std::int32_t NSTART = 0;    // where the downward recurrence of D_n starts, NSTART > N
};

// The lengths for a size parameter x > 0 and |m x| (NaN counts as 0), with M = max(N, ceil |m x|):
//   N = ceil(x + 8 x^(1/3) + 3),  NSTART = M + 15 + 16 ceil(M^(1/3))
// (converged_series_length.cpp gives the evidence).
SeriesLength64 seriesLength64(double x, double modulusMx);

// Where the recurrence of the real D_n(x) may start for a series of N terms, N >= x: the rule of
// NSTART with M = N, N + 15 + 16 ceil(N^(1/3)). (A streamed series starts it there; a tabled one at
// NSTART, whose results keep their bits.)
std::int32_t realRecurrenceStart64(std::int32_t N);

}  // namespace scattering
