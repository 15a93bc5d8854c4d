// The binary64 batch delivered in binary32: the spheres computed in chunks into binary64 working
// arrays, each value then rounded once to the nearest binary32 into the caller's spans.
#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include "callvorel/batch64.hpp"

namespace scattering {

// The most bytes of binary64 working arrays of one chunk (at least one sphere is computed at a
// time, whatever its angles take).
inline constexpr std::size_t kRoundedChunkBytes = std::size_t{32} << 20;

// scatterMany64Into for the spheres x, m (m of size 1 or x.size(), every sphere already checked)
// into binary32 spans, chunk by chunk. `stop` is asked within each chunk as the batch asks it,
// and between chunks: BatchStopped then, the spheres computed by then rounded into `out`.
void scatterManyRounded(std::span<const double> x, std::span<const std::complex<double>> m,
                        const callvorel::AngleSet& angles, const callvorel::BatchSpans32& out,
                        unsigned threads, bool gain, const callvorel::StopRequest& stop);

}  // namespace scattering
