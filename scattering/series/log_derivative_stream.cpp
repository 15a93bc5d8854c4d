#include "scattering/series/log_derivative_stream.hpp"

#include <algorithm>

#include "scattering/series/stop_point.hpp"

namespace scattering {
namespace {

// Asks the call's stop request, where one is set (stop_point.hpp).
void stopPoint() {
  if (sphereStopRequest != nullptr) askSphereStop();
}

}  // namespace

template <NaNOrder O>
StreamedLogDerivative<O>::StreamedLogDerivative(Complex64 mx, std::int32_t nstart, std::int32_t N,
                                                std::vector<Complex64>& window,
                                                std::vector<Complex64>& tops, SeriesInput& in)
    : inverse_(inverseOf(mx)), N_(N), window_(window), tops_(tops), in_(in) {
  const std::int32_t segments = (N + kLogDerivativeSegment - 1) / kLogDerivativeSegment;
  tops_.resize(static_cast<std::size_t>(segments));
  window_.resize(kWindowEntries);
  // D_{k-1} from D_k, k = nstart .. 2, keeping each segment's top until segment 0's.
  Complex64 d = {0.0, 0.0};
  std::int32_t next = segments - 1;
  for (std::int32_t k = nstart; k >= 2; --k) {
    if (k % kLogDerivativeSegment == 0) stopPoint();
    d = stepDown<O>(inverse_, k, d);
    if (k - 1 == topOf(next)) {
      tops_[static_cast<std::size_t>(next)] = d;
      if (next == 0) break;
      --next;
    }
  }
}

template <NaNOrder O>
std::int32_t StreamedLogDerivative<O>::topOf(std::int32_t s) const {
  return std::min((s + 1) * kLogDerivativeSegment, N_);
}

template <NaNOrder O>
std::int32_t StreamedLogDerivative<O>::fill(std::int32_t k) {
  stopPoint();
  const std::int32_t first = (k - 1) / kLogDerivativeSegment;  // k = first * segment + 1
  const std::int32_t last =
      std::min(first + kSegmentsAtOnce, static_cast<std::int32_t>(tops_.size())) - 1;
  const std::int32_t base = first * kLogDerivativeSegment;
  Complex64* D = window_.data();  // D_n at D[n - base]
  // The full segments side by side, step by step from their tops; a last short one alone.
  std::int32_t full = last;
  while (full >= first && topOf(full) != (full + 1) * kLogDerivativeSegment)
    --full;
  for (std::int32_t s = first; s <= last; ++s)
    D[topOf(s) - base] = tops_[static_cast<std::size_t>(s)];
  for (std::int32_t i = 0; i + 1 < kLogDerivativeSegment; ++i) {
    for (std::int32_t s = first; s <= full; ++s) {
      const std::int32_t n = (s + 1) * kLogDerivativeSegment - i;
      D[n - 1 - base] = stepDown<O>(inverse_, n, D[n - base]);
    }
  }
  for (std::int32_t s = full + 1; s <= last; ++s)
    for (std::int32_t n = topOf(s); n >= s * kLogDerivativeSegment + 2; --n)
      D[n - 1 - base] = stepDown<O>(inverse_, n, D[n - base]);
  in_.D = D;
  in_.dBase = base;
  return topOf(last);
}

template class StreamedLogDerivative<NaNOrder::Free>;
template class StreamedLogDerivative<NaNOrder::Ordered>;

}  // namespace scattering
