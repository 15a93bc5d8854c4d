// The checks of a layered sphere's inputs, each message naming the layer (and in a batch the
// sphere), and the geometry they give.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "scattering/series/layered_coefficients.hpp"

namespace scattering {

// A checked layered sphere: its geometry and series length.
struct CheckedLayers {
  LayeredSphere sphere;
  SeriesLength64 length;
};

// The geometry of layers x, m (core first). std::invalid_argument for no layer, x and m of
// different lengths, x not finite or not > 0, x not strictly increasing, m not finite, Im m < 0
// without gain; callvorel::LimitError for more than callvorel::kMaxLayers layers or a series
// beyond the limit. `sphere`, when given, is named first in the message.
CheckedLayers checkedLayers(std::span<const double> x, std::span<const std::complex<double>> m,
                            bool gain, std::optional<std::size_t> sphere = std::nullopt);

// Every sphere of a layered batch, checked as checkedLayers does (naming the sphere): x holds
// spheres * layers values sphere-major, m `layers` indices for every sphere or one row per sphere.
// std::invalid_argument for layers = 0, x.size() not a multiple of layers or m of another size.
std::vector<CheckedLayers> checkedLayeredBatch(std::span<const double> x,
                                               std::span<const std::complex<double>> m,
                                               std::size_t layers, bool gain);

}  // namespace scattering
