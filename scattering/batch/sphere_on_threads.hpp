// One binary64 sphere on the batch runtime's threads: the series once on the calling thread, then
// its amplitude sums at the angles in pieces of consecutive forward angles, one piece at a time
// per thread. Every angle's sums depend only on its own cosine and the coefficients, so a piece
// gives its angles the bits of the whole sweep, and the result is the same on every thread count.
#pragma once

#include <cstdint>

#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation.hpp"

namespace scattering {

// The fewest forward angles of a piece: two registers of the widest lanes over again, so that the
// hand-out of each term to a piece stays small beside the sweep of its angles.
inline constexpr std::int32_t kMinPieceAngles = 32;

// The most terms of a series whose angles are split: the pieces read a_n and b_n of every term
// from a table of 32 bytes a term (64 MB here); a longer series sweeps its angles on one thread.
inline constexpr std::int32_t kMaxSplitSeriesTerms = 1 << 21;

// The threads for the angles of one sphere of `size` at `layout`: `threads` as asked, or for 0
// the processors the process may run on, no more than the angular work is worth (batchThreads)
// and no more than pieces of kMinPieceAngles forward angles; 1 when the angles are not split (also
// for a series of more than kMaxSplitSeriesTerms terms).
// Throws std::invalid_argument for more than maxBatchThreads() (thread_limit.hpp).
unsigned sphereThreads(const SphereSize64& size, AngleLayout layout, unsigned threads);

// The result of computeSphere64(x, m, size, angles, storage), bit for bit, its angles across
// `threads` threads as sphereThreads counts them; on one thread computeSphere64 itself. When a
// result of the pieces is not finite, the sphere is computed again by computeSphere64 on the
// calling thread, whose careful form then fixes every NaN as a single call does.
SphereResult64 computeSphereOnThreads(double x, Complex64 m, const SphereSize64& size,
                                      const SeriesAngles& angles, SizedStorage& storage,
                                      unsigned threads);

}  // namespace scattering
