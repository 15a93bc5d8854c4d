// The checks of the library's inputs, the one test of each and the one message it gives, for both
// precisions: in binary32 the limits where the program stops (the angle count and the series
// length, callvorel::LimitError), in binary64 also the sphere itself (x, m and the sign
// convention of m, std::invalid_argument) and the angle set.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "callvorel/angles.hpp"
#include "callvorel/exceptions.hpp"
#include "callvorel/limits.hpp"
#include "callvorel/perfect_conductor.hpp"
#include "scattering/series/sphere_computation.hpp"

namespace scattering {

// The index of sphere i among m: one index for all, or one per sphere.
template <class T>
std::complex<T> indexOf(std::span<const std::complex<T>> m, std::size_t i) {
  return m.size() == 1 ? m[0] : m[i];
}

// Binary32, the program's arithmetic.

// NANG raised to kMinNang (angle_count.hpp); LimitError "nang = 1001 exceeds the largest angle
// count 1000" for nang > kMaxNang. nang may be any integer a caller holds (a Python int beyond
// the range of int, for one).
std::int32_t checkedNang(long long nang);

// resultAngleCount of checkedNang(nang): 2*nang-1 angles, nang raised to 2 when below 2.
std::int32_t checkedAngleCount(long long nang);

// The sizes of sphere x, m at nang angles (nang already checked); LimitError for a series beyond
// kMaxSeriesLength, naming the sphere's index in a batch when one is given.
SphereSize checkedSphereSize(float x, std::complex<float> m, int nang,
                             std::optional<std::size_t> sphere = std::nullopt);

// Every check of a batch, in this order: the size of m (std::invalid_argument unless it holds 1
// index or one per sphere), the angle count, then each sphere's series in index order (the
// LimitError names the first offending sphere). The sizes of the spheres. Computes no sphere.
std::vector<SphereSize> checkedBatch(std::span<const float> x,
                                     std::span<const std::complex<float>> m, long long nang);

// Binary64.

// count, when it is at most callvorel::kMaxAngles64; LimitError otherwise.
std::size_t checkedAngleCount64(std::size_t count);

// The message of m = 0, which says how to ask for a perfect conductor.
extern const char* const kZeroIndexMessage;

// std::invalid_argument for a perfect conductor (callvorel::kPerfectConductor) where `what` (the
// fields, a layer's absorption) is not computed for one.
void refuseConductor(std::complex<double> m, const char* what);

// The sizes of sphere x, m. std::invalid_argument for x not finite or not > 0, m = 0, m not
// finite (but for callvorel::kPerfectConductor), or Im m < 0 without gain; LimitError for a
// recurrence (NSTART) beyond `limit`. In a batch the message names the sphere's index.
SphereSize64 checkedSphere64(double x, std::complex<double> m, bool gain,
                             std::optional<std::size_t> sphere = std::nullopt,
                             long long limit = callvorel::kMaxSeriesLength64);

// Every check of a binary64 batch, in this order: the size of m, the angles, then each sphere in
// index order (naming it). The sizes of the spheres. The spheres are checked on up to `threads`
// batch threads (0: as many as a large batch is worth), with the error of the serial order.
std::vector<SphereSize64> checkedBatch64(std::span<const double> x,
                                         std::span<const std::complex<double>> m,
                                         const callvorel::AngleSet& angles, bool gain,
                                         unsigned threads = 1);

// The layout and forward cosines of a set (its grid or its arrays); std::invalid_argument for a
// set whose theta and mu do not match its nang or each other.
SeriesAngles seriesAnglesOf(const callvorel::AngleSet& angles);

}  // namespace scattering
