// The logarithmic derivative D_n(m x) of one binary64 sphere in bounded memory. Up to
// kWholeTableStart the recurrence fills one table from NSTART down; above it, D_1 .. D_N are handed
// to the series in segments of kLogDerivativeSegment terms, a window of kSegmentsAtOnce segments at
// a time. A first pass runs the downward recurrence from NSTART to 1 and keeps each segment's top
// value; each window is then run again from its segments' top values, side by side, by the same
// steps, so every D_n has the bits of the whole table. The segments depend on n alone; the
// differences of coefficient_forms.hpp are streamed in the same segments (difference_stream.hpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/series/log_derivative_step.hpp"
#include "scattering/series/sphere_source.hpp"
#include "scattering/series/stop_point.hpp"

namespace scattering {

// The longest recurrence kept as one table: 2^18 terms, 4 MB, past every series of
// kMaxTabledSeriesLength64 (callvorel/scatter64.hpp).
inline constexpr std::int32_t kWholeTableStart = 1 << 18;
// The terms of a segment (256 KB of D_n) and the segments of a window, run side by side: their
// steps overlap in the processor where one alone waits for its quotient.
inline constexpr std::int32_t kLogDerivativeSegment = 1 << 14;
inline constexpr std::int32_t kSegmentsAtOnce = 4;
// The entries of a window's table: D_n at index n - (first of the window) + 1.
inline constexpr std::int32_t kWindowEntries = kSegmentsAtOnce * kLogDerivativeSegment + 1;

// Whether the recurrence from nstart is streamed.
constexpr bool isStreamed(std::int32_t nstart) {
  return nstart > kWholeTableStart;
}

// The segments of n = 1 .. N: segment s holds n = s kLogDerivativeSegment + 1 .. segmentTop(s, N).
constexpr std::int32_t segmentCount(std::int32_t N) {
  return (N + kLogDerivativeSegment - 1) / kLogDerivativeSegment;
}
constexpr std::int32_t segmentTop(std::int32_t s, std::int32_t N) {
  return std::min((s + 1) * kLogDerivativeSegment, N);
}

// The window that begins at term k (k - 1 a multiple of kLogDerivativeSegment): its segments
// first .. last, its values at index n - base in a table of kWindowEntries.
struct StreamWindow {
  std::int32_t first, last, base;
};
constexpr StreamWindow windowAt(std::int32_t k, std::int32_t N) {
  const std::int32_t first = (k - 1) / kLogDerivativeSegment;  // k = first * segment + 1
  return {first, std::min(first + kSegmentsAtOnce, segmentCount(N)) - 1,
          first * kLogDerivativeSegment};
}

// Asks the call's stop request, where one is set (stop_point.hpp).
inline void streamStopPoint() {
  if (sphereStopRequest != nullptr) askSphereStop();
}

// The first pass of a streamed downward recurrence: step(k), the step from k to k - 1, for k =
// nstart .. 2, and keep(s) right after the step that reaches the top of segment s, from the last
// segment down to segment 0, where it ends (nstart > N). Asks the stop request once a segment.
template <class Step, class Keep>
void firstPass(std::int32_t nstart, std::int32_t N, Step step, Keep keep) {
  std::int32_t next = segmentCount(N) - 1;
  for (std::int32_t k = nstart; k >= 2; --k) {
    if (k % kLogDerivativeSegment == 0) streamStopPoint();
    step(k);
    if (k - 1 == segmentTop(next, N)) {
      keep(next);
      if (next == 0) break;
      --next;
    }
  }
}

// The steps of window w, each segment from its top down to its first n: step(s, n) is the step
// from n to n - 1 in segment s. The full segments run side by side, step by step (their steps
// overlap in the processor), a last short one alone after them.
template <class Step>
void windowSteps(const StreamWindow& w, std::int32_t N, Step step) {
  std::int32_t full = w.last;
  while (full >= w.first && segmentTop(full, N) != (full + 1) * kLogDerivativeSegment)
    --full;
  for (std::int32_t i = 0; i + 1 < kLogDerivativeSegment; ++i)
    for (std::int32_t s = w.first; s <= full; ++s)
      step(s, (s + 1) * kLogDerivativeSegment - i);
  for (std::int32_t s = full + 1; s <= w.last; ++s)
    for (std::int32_t n = segmentTop(s, N); n >= s * kLogDerivativeSegment + 2; --n)
      step(s, n);
}

// Where a series reads D_n(m x) from when it is streamed: before term k, the first of a window,
// fill(k) makes the series' input hold D_k .. D_end at index n - dBase and returns end.
class LogDerivativeFeed {
 public:
  virtual std::int32_t fill(std::int32_t k) = 0;

 protected:
  ~LogDerivativeFeed() = default;
};

// The streamed D_n(m x), n = 1 .. N, from D_nstart = 0 (nstart > N), in the NaN order O. The
// constructor runs the first pass (asking the call's stop request once a segment); fill points
// in.D into `window` (kWindowEntries values) and sets in.dBase.
template <NaNOrder O>
class StreamedLogDerivative final : public LogDerivativeFeed {
 public:
  StreamedLogDerivative(Complex64 mx, std::int32_t nstart, std::int32_t N,
                        std::vector<Complex64>& window, std::vector<Complex64>& tops,
                        SeriesInput& in);
  std::int32_t fill(std::int32_t k) override;

 private:
  InverseOf inverse_;
  std::int32_t N_;
  std::vector<Complex64>& window_;
  std::vector<Complex64>& tops_;  // tops_[s] = D at n = topOf(s)
  SeriesInput& in_;
};

extern template class StreamedLogDerivative<NaNOrder::Free>;
extern template class StreamedLogDerivative<NaNOrder::Ordered>;

}  // namespace scattering
