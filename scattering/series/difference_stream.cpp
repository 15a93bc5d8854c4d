/*
 * Streams the downward recurrence of the differences a window at a time. The constructor runs it
 * once from nstart and keeps its state at each segment's top; fill restarts from those states and
 * leaves one window's differences where the series reads them, through its SeriesInput. Both take
 * psi_n(x) from SegmentPsi, which runs upward once beforehand and stores a restart point per
 * segment.
 */
#include "scattering/series/difference_stream.hpp"

#include <algorithm>
#include <cmath>

#include "scattering/series/log_derivative_stream.hpp"

namespace scattering {
namespace {

// The psi_n(x) of one segment: n = s kLogDerivativeSegment + 0 .. kLogDerivativeSegment.
constexpr std::size_t kSegmentPsi = kLogDerivativeSegment + 1;

}  // namespace

// Segment s starts at n = s kLogDerivativeSegment, the last term of the segment below, so
// upwardEnd = kLogDerivativeSegment needs one start and one term more needs two. With upwardEnd
// below 1 no start is kept and fill writes nothing.
SegmentPsi::SegmentPsi(const SeriesInput& in) : upwardEnd_(in.upwardEnd) {
  if (upwardEnd_ < 1) return;
  const std::int32_t last = (upwardEnd_ - 1) / kLogDerivativeSegment;
  starts_.reserve(static_cast<std::size_t>(last) + 1);
  OutsideFunctions<true> outside(in);
  double psi = std::sin(in.x);
  for (std::int32_t s = 0;; ++s) {
    starts_.push_back({outside, psi});
    if (s == last) break;
    streamStopPoint();
    for (std::int32_t k = s * kLogDerivativeSegment + 1; k <= (s + 1) * kLogDerivativeSegment; ++k)
      psi = outside.next(k).psi;
  }
}

void SegmentPsi::fill(std::int32_t s, double* psi) const {
  if (static_cast<std::size_t>(s) >= starts_.size()) return;
  const Start& start = starts_[static_cast<std::size_t>(s)];
  // A copy, because next advances the functions: the stored start has to serve the first pass and
  // later windows alike.
  OutsideFunctions<true> outside = start.functions;
  const std::int32_t first = s * kLogDerivativeSegment;
  psi[0] = start.psi;
  const std::int32_t end = std::min(first + kLogDerivativeSegment, upwardEnd_);
  for (std::int32_t k = first + 1; k <= end; ++k)
    psi[k - first] = outside.next(k).psi;
}

template <NaNOrder O>
StreamedDifferences<O>::StreamedDifferences(std::int32_t nstart,
                                            std::vector<TermDifferences>& window,
                                            std::vector<DifferenceTop>& tops,
                                            std::vector<double>& psi, SeriesInput& in)
    : m_(indexDifference<O>(in.m)),
      xOneMinusSquare_(sizeTimesOneMinusSquare<O>(in.x, m_)),
      window_(window),
      tops_(tops),
      psi_(psi),
      in_(in),
      segments_(in) {
  tops_.resize(static_cast<std::size_t>(segmentCount(in.N)));
  window_.resize(kWindowEntries);
  psi_.resize(kSegmentsAtOnce * kSegmentPsi);
  DifferenceState s = differenceStart(in.x, nstart);
  TermDifferences last{};
  std::int32_t loaded = -1;  // the segment whose psi_n(x) are in psi_
  firstPass(
      nstart, in.N,
      [&](std::int32_t k) {
        const std::int32_t seg = (k - 1) / kLogDerivativeSegment;
        // Only the first row of psi_ is used here, reloaded when k enters another segment; terms
        // above upwardEnd need no psi.
        if (k <= in_.upwardEnd && seg != loaded) {
          segments_.fill(seg, psi_.data());
          loaded = seg;
        }
        // The step at k yields the differences of k - 1, so at a segment's top `last` comes from
        // the step one term above it.
        last = differenceStep<O>(in_.x, m_, xOneMinusSquare_, k, psiOf(k, seg, psi_.data()), s);
      },
      [&](std::int32_t seg) {
        tops_[static_cast<std::size_t>(seg)] = {s, last};
      });
}

template <NaNOrder O>
const double* StreamedDifferences<O>::psiOf(std::int32_t n, std::int32_t s,
                                            const double* segment) const {
  return n <= in_.upwardEnd ? segment + (n - s * kLogDerivativeSegment) : nullptr;
}

template <NaNOrder O>
void StreamedDifferences<O>::fill(std::int32_t k) {
  const std::int32_t N = in_.N;
  const StreamWindow w = windowAt(k, N);
  TermDifferences* diff = window_.data();  // the differences of n at diff[n - base]
  DifferenceState states[kSegmentsAtOnce];
  for (std::int32_t s = w.first; s <= w.last; ++s) {
    const DifferenceTop& top = tops_[static_cast<std::size_t>(s)];
    states[s - w.first] = top.state;
    // The segment's own steps start by writing the term below its top, so the top's differences
    // must come from the first pass.
    diff[segmentTop(s, N) - w.base] = top.at;
    segments_.fill(s, psi_.data() + static_cast<std::size_t>(s - w.first) * kSegmentPsi);
  }
  windowSteps(w, N, [&](std::int32_t s, std::int32_t n) {
    const double* segment = psi_.data() + static_cast<std::size_t>(s - w.first) * kSegmentPsi;
    diff[n - 1 - w.base] = differenceStep<O>(in_.x, m_, xOneMinusSquare_, n, psiOf(n, s, segment),
                                             states[s - w.first]);
  });
  // Each window overwrites the same storage, so the differences of the previous one are gone after
  // this call.
  in_.diff = diff;
  in_.diffBase = w.base;
}

template class StreamedDifferences<NaNOrder::Free>;
template class StreamedDifferences<NaNOrder::Ordered>;

}  // namespace scattering
