/*
 * Recomputes D_n window by window from the segment tops that the constructor saves, so fill
 * depends on that first pass; each fill overwrites the window before it.
 */
#include "scattering/series/log_derivative_stream.hpp"

namespace scattering {

template <NaNOrder O>
StreamedLogDerivative<O>::StreamedLogDerivative(Complex64 mx, std::int32_t nstart, std::int32_t N,
                                                std::vector<Complex64>& window,
                                                std::vector<Complex64>& tops, SeriesInput& in)
    : inverse_(inverseOf(mx)), N_(N), window_(window), tops_(tops), in_(in) {
  tops_.resize(static_cast<std::size_t>(segmentCount(N)));
  window_.resize(kWindowEntries);
  // D_{k-1} from D_k, k = nstart .. 2, keeping each segment's top until segment 0's.
  Complex64 d = {0.0, 0.0};
  // A top is kept only after a step reaches it, so nstart must exceed N or the last segment's top
  // would be missed.
  firstPass(
      nstart, N, [&](std::int32_t k) { d = stepDown<O>(inverse_, k, d); },
      [&](std::int32_t s) { tops_[static_cast<std::size_t>(s)] = d; });
}

template <NaNOrder O>
std::int32_t StreamedLogDerivative<O>::fill(std::int32_t k) {
  streamStopPoint();
  const StreamWindow w = windowAt(k, N_);
  Complex64* D = window_.data();  // D_n at D[n - base]
  // For N = 100000, fill(1) seeds segments 0 .. 3 and returns 65536; fill(65537) seeds 4 .. 6 with
  // base 65536 and returns 100000.
  for (std::int32_t s = w.first; s <= w.last; ++s)
    D[segmentTop(s, N_) - w.base] = tops_[static_cast<std::size_t>(s)];
  windowSteps(w, N_, [&](std::int32_t, std::int32_t n) {
    D[n - 1 - w.base] = stepDown<O>(inverse_, n, D[n - w.base]);
  });
  in_.D = D;
  in_.dBase = w.base;
  return segmentTop(w.last, N_);
}

template class StreamedLogDerivative<NaNOrder::Free>;
template class StreamedLogDerivative<NaNOrder::Ordered>;

}  // namespace scattering
