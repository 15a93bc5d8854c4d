// The limits of the library's functions, which throw callvorel::LimitError where the program
// stops.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>

#include "scattering/sphere_computation.hpp"

namespace scattering {

// 2*nang-1 angles, nang raised to 2 when below 2; LimitError for nang > kMaxNang.
int checkedAngleCount(int nang);

// The sizes of sphere x, m at nang angles (nang already checked); LimitError for a series beyond
// kMaxSeriesLength, naming the sphere's index in a batch when one is given.
SphereSize checkedSphereSize(float x, std::complex<float> m, int nang,
                             std::optional<std::size_t> sphere = std::nullopt);

inline Complex32 toComplex32(std::complex<float> z) {
  return {z.real(), z.imag()};
}

}  // namespace scattering
