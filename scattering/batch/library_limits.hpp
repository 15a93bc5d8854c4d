// The limits of the library's functions, which throw callvorel::LimitError where the program
// stops: the one test of each limit and the one message it gives.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "scattering/series/sphere_computation.hpp"

namespace scattering {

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

inline Complex32 toComplex32(std::complex<float> z) {
  return {z.real(), z.imag()};
}

// The index of sphere i among m: one index for all, or one per sphere.
inline std::complex<float> indexOf(std::span<const std::complex<float>> m, std::size_t i) {
  return m.size() == 1 ? m[0] : m[i];
}

}  // namespace scattering
