// The checks of the binary64 functions' inputs: the sphere (x, m and the sign convention of m),
// the series limit and the angles.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/series/sphere_computation64.hpp"

namespace scattering {

// count, when it is at most callvorel::kMaxAngles64; LimitError otherwise.
std::size_t checkedAngleCount64(std::size_t count);

// The sizes of sphere x, m. std::invalid_argument for x not finite or not > 0, m not finite, or
// Im m < 0 without gain; LimitError for a recurrence beyond the limit. In a batch the message
// names the sphere's index.
SphereSize64 checkedSphere64(double x, std::complex<double> m, bool gain,
                             std::optional<std::size_t> sphere = std::nullopt);

// Every check of a binary64 batch, in this order: the size of m, the angles, then each sphere in
// index order (naming it). The sizes of the spheres.
std::vector<SphereSize64> checkedBatch64(std::span<const double> x,
                                         std::span<const std::complex<double>> m,
                                         const callvorel::AngleSet& angles, bool gain);

// The index of sphere i among m: one index for all, or one per sphere.
inline std::complex<double> indexOf(std::span<const std::complex<double>> m, std::size_t i) {
  return m.size() == 1 ? m[0] : m[i];
}

// The layout and forward cosines of a set (its grid or its arrays); std::invalid_argument for a
// set whose theta and mu do not match its nang or each other.
SeriesAngles seriesAnglesOf(const callvorel::AngleSet& angles);

inline Complex64 toComplex64(std::complex<double> z) {
  return {z.real(), z.imag()};
}

}  // namespace scattering
