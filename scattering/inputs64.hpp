// The checks of the binary64 functions' inputs: the sphere (x, m and the sign convention of m),
// the series limit and the angles.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>

#include "callvorel/scatter64.hpp"
#include "scattering/sphere_computation64.hpp"

namespace scattering {

// The most angles of one binary64 computation (the layout counts them in 32 bits).
inline constexpr std::size_t kMaxAngles64 = std::size_t{1} << 30;

// count, when it is at most kMaxAngles64; LimitError otherwise.
std::size_t checkedAngleCount64(std::size_t count);

// The sizes of sphere x, m. std::invalid_argument for x not finite or not > 0, m not finite, or
// Im m < 0 without gain; LimitError for a recurrence beyond the limit. In a batch the message
// names the sphere's index.
SphereSize64 checkedSphere64(double x, std::complex<double> m, bool gain,
                             std::optional<std::size_t> sphere = std::nullopt);

// The layout and forward cosines of a set (its grid or its arrays); std::invalid_argument for a
// set whose theta and mu do not match its nang or each other.
AngleSpec angleSpecOf(const callvorel::AngleSet& angles);

inline Complex64 toComplex64(std::complex<double> z) {
  return {z.real(), z.imag()};
}

}  // namespace scattering
