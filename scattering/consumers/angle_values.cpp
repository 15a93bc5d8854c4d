/*
 * Fills the cosines of the grid and converts between degrees and cosines; both conversions check
 * an input just before writing its entry, so a throw leaves the earlier entries of the output
 * already filled.
 */
#include "scattering/consumers/angle_values.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "scattering/arith/number_text.hpp"
#include "scattering/consumers/angular_sweep.hpp"

namespace scattering {
namespace {

constexpr double kPi = std::bit_cast<double>(0x400921FB54442D18ull);  // pi in binary64

std::string at(std::size_t j) {
  return "angle " + std::to_string(j) + ": ";
}

}  // namespace

void gridCosines(std::int32_t forward, double* mu) {
  fillAngleGrid(mu, forward);
  // With forward = 3, last is 4: entry 3 takes -mu[1] and entry 4 takes -mu[0].
  const std::int32_t last = 2 * forward - 2;
  for (std::int32_t j = forward; j <= last; ++j)
    mu[j] = -mu[last - j];
}

void cosinesOfDegrees(std::span<const double> theta, double* mu) {
  for (std::size_t j = 0; j < theta.size(); ++j) {
    if (!std::isfinite(theta[j]))
      throw std::invalid_argument(at(j) + "theta = " + shortestText(theta[j]) +
                                  " degrees is not finite");
    mu[j] = std::cos((theta[j] * kPi) / 180.0);
  }
}

void degreesOfCosines(std::span<const double> mu, double* theta) {
  for (std::size_t j = 0; j < mu.size(); ++j) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(mu[j] >= -1.0 && mu[j] <= 1.0))
      throw std::invalid_argument(at(j) + "mu = " + shortestText(mu[j]) +
                                  " is not a cosine in [-1, 1]");
    theta[j] = (std::acos(mu[j]) * 180.0) / kPi;
  }
}

}  // namespace scattering
