// The angle sets of the binary64 functions: the program's grid, or any angles in degrees or as
// cosines.
#include <bit>
#include <cmath>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

#include "callvorel/scatter64.hpp"
#include "scattering/angular_sweep.hpp"
#include "scattering/inputs64.hpp"

namespace callvorel {
namespace {

constexpr double kPi = std::bit_cast<double>(0x400921FB54442D18ull);  // pi in binary64

std::string at(std::size_t j) {
  return "angle " + std::to_string(j) + ": ";
}

}  // namespace

// nang = 91 gives 181 angles one degree apart; nang below 2 is treated as 2 and gives 0, 90 and
// 180 degrees.
AngleSet angleGrid(int nang) {
  AngleSet s;
  s.nang = nang < 2 ? 2 : nang;
  const std::size_t forward = scattering::checkedAngleCount64(static_cast<std::size_t>(s.nang));
  const std::size_t count = 2 * forward - 1;
  s.theta.resize(count);
  s.mu.resize(count);
  const double steps = static_cast<double>(forward - 1);
  // Multiplying before dividing makes 90 and 180 degrees come out exactly.
  for (std::size_t j = 0; j < count; ++j)
    s.theta[j] = (static_cast<double>(j) * 90.0) / steps;
  scattering::fillAngleGrid(s.mu.data(), static_cast<std::int32_t>(forward));
  // Mirroring makes the cosines of the two halves exact opposites. With forward = 91, mu[91] is
  // -mu[89] and mu[180] is -mu[0]; 90 degrees, at index 90, has no partner.
  for (std::size_t j = forward; j < count; ++j)
    s.mu[j] = -s.mu[count - 1 - j];
  return s;
}

AngleSet anglesInDegrees(std::span<const double> theta) {
  scattering::checkedAngleCount64(theta.size());
  AngleSet s;
  s.theta.assign(theta.begin(), theta.end());
  s.mu.resize(theta.size());
  for (std::size_t j = 0; j < theta.size(); ++j) {
    if (!std::isfinite(theta[j]))
      throw std::invalid_argument(at(j) + "theta = " + std::to_string(theta[j]) +
                                  " degrees is not finite");
    s.mu[j] = std::cos((theta[j] * kPi) / 180.0);
  }
  return s;
}

// The cosines are kept as given and the angles derived from them, so mu suffers no rounding
// through acos and cos; mu = 0.5 gives about 60 degrees.
AngleSet anglesFromCosines(std::span<const double> mu) {
  scattering::checkedAngleCount64(mu.size());
  AngleSet s;
  s.mu.assign(mu.begin(), mu.end());
  s.theta.resize(mu.size());
  for (std::size_t j = 0; j < mu.size(); ++j) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(mu[j] >= -1.0 && mu[j] <= 1.0))
      throw std::invalid_argument(at(j) + "mu = " + std::to_string(mu[j]) +
                                  " is not a cosine in [-1, 1]");
    s.theta[j] = (std::acos(mu[j]) * 180.0) / kPi;
  }
  return s;
}

}  // namespace callvorel
