// What a caller may ask of a binary64 batch before running it, in the computation's arithmetic
// and without computing any sphere: its checks, and the estimated work of each sphere (for a
// caller that cuts a batch into pieces of equal work).
#pragma once

#include <complex>
#include <span>
#include <vector>

#include "callvorel/scatter64.hpp"

namespace scattering {

// The estimated time of each sphere in nanoseconds of one core (sphereCost64), after every check
// of scatterMany64Into (std::invalid_argument or LimitError as the batch would throw them).
std::vector<double> batchCosts64(std::span<const double> x, std::span<const std::complex<double>> m,
                                 const callvorel::AngleSet& angles, bool gain);

}  // namespace scattering
