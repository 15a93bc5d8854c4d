// The logarithmic derivative D_n(m x) of one binary64 sphere in bounded memory. Up to
// kWholeTableStart the recurrence fills one table from NSTART down; above it, D_1 .. D_N are handed
// to the series in segments of kLogDerivativeSegment terms, a window of kSegmentsAtOnce segments at
// a time. A first pass runs the downward recurrence from NSTART to 1 and keeps each segment's top
// value; each window is then run again from its segments' top values, side by side, by the same
// steps, so every D_n has the bits of the whole table. The segments depend on n alone.
#pragma once

#include <cstdint>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/series/log_derivative_step.hpp"
#include "scattering/series/sphere_source.hpp"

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
  // The top of segment s: its last n.
  std::int32_t topOf(std::int32_t s) const;

  InverseOf inverse_;
  std::int32_t N_;
  std::vector<Complex64>& window_;
  std::vector<Complex64>& tops_;  // tops_[s] = D at n = topOf(s)
  SeriesInput& in_;
};

extern template class StreamedLogDerivative<NaNOrder::Free>;
extern template class StreamedLogDerivative<NaNOrder::Ordered>;

}  // namespace scattering
