// What a caller may ask of a batch before running it, in the computation's arithmetic and without
// computing any sphere: whether the batch may run, and the estimated work of each sphere (for a
// caller that cuts a batch into pieces of equal work).
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace scattering {

// Every check of scatterMany for these spheres (checkedBatch): std::invalid_argument or
// LimitError as the batch would throw them.
void checkBatch(std::span<const float> x, std::span<const std::complex<float>> m, long long nang);

// The estimated time of each sphere in nanoseconds of one core (sphereCost), after the checks of
// checkBatch.
std::vector<double> batchCosts(std::span<const float> x, std::span<const std::complex<float>> m,
                               long long nang);

}  // namespace scattering
