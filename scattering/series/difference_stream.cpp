#include "scattering/series/difference_stream.hpp"

#include "scattering/series/log_derivative_stream.hpp"

namespace scattering {

template <NaNOrder O>
StreamedDifferences<O>::StreamedDifferences(double x, Complex64 m, std::int32_t nstart,
                                            std::int32_t N, std::vector<TermDifferences>& window,
                                            std::vector<DifferenceTop>& tops, SeriesInput& in)
    : x_(x),
      m_(indexDifference<O>(m)),
      xOneMinusSquare_(sizeTimesOneMinusSquare<O>(x, m_)),
      N_(N),
      window_(window),
      tops_(tops),
      in_(in) {
  tops_.resize(static_cast<std::size_t>(segmentCount(N)));
  window_.resize(kWindowEntries);
  DifferenceState s = differenceStart(x, nstart);
  TermDifferences last{};
  firstPass(
      nstart, N, [&](std::int32_t k) { last = differenceStep<O>(x_, m_, xOneMinusSquare_, k, s); },
      [&](std::int32_t seg) {
        tops_[static_cast<std::size_t>(seg)] = {s, last};
      });
}

template <NaNOrder O>
void StreamedDifferences<O>::fill(std::int32_t k) {
  const StreamWindow w = windowAt(k, N_);
  TermDifferences* diff = window_.data();  // the differences of n at diff[n - base]
  DifferenceState states[kSegmentsAtOnce];
  for (std::int32_t s = w.first; s <= w.last; ++s) {
    const DifferenceTop& top = tops_[static_cast<std::size_t>(s)];
    states[s - w.first] = top.state;
    diff[segmentTop(s, N_) - w.base] = top.at;
  }
  windowSteps(w, N_, [&](std::int32_t s, std::int32_t n) {
    diff[n - 1 - w.base] = differenceStep<O>(x_, m_, xOneMinusSquare_, n, states[s - w.first]);
  });
  in_.diff = diff;
  in_.diffBase = w.base;
}

template class StreamedDifferences<NaNOrder::Free>;
template class StreamedDifferences<NaNOrder::Ordered>;

}  // namespace scattering
