/*
 * Checks a medium's index and divides the spheres' indices by it; the division does not repeat the
 * check, so callers run it first.
 */
#include "scattering/batch/medium_index.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "scattering/arith/number_text.hpp"

namespace scattering {

void checkMediumIndex(double medium) {
  // NaN and the infinities fail isfinite; zero and negative values fail the comparison.
  if (std::isfinite(medium) && medium > 0) return;
  throw std::invalid_argument("options.medium must be a positive finite index, got " +
                              shortestText(medium));
}

std::vector<std::complex<double>> relativeIndices(std::span<const std::complex<double>> m,
                                                  double medium) {
  std::vector<std::complex<double>> relative(m.begin(), m.end());
  if (medium == 1.0) return relative;
  // For a medium of 2, 3 + 1i becomes 1.5 + 0.5i.
  for (std::complex<double>& z : relative)
    z = {z.real() / medium, z.imag() / medium};
  return relative;
}

}  // namespace scattering
