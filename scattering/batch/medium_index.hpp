// The sphere's index relative to the medium around it, as a batch with a medium computes it.
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace scattering {

// std::invalid_argument ("options.medium must be a positive finite index, got ...") unless the
// medium's index is finite and > 0.
void checkMediumIndex(double medium);

// (Re m / medium) + i (Im m / medium) for each index of m, each part divided on its own in
// binary64 (for medium = 1 the indices themselves).
std::vector<std::complex<double>> relativeIndices(std::span<const std::complex<double>> m,
                                                  double medium);

}  // namespace scattering
