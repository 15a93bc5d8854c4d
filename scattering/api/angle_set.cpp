// The angle sets of the binary64 functions: the program's grid, or any angles in degrees or as
// cosines. Each sets the computation's arithmetic before anything else.
#include <cstddef>
#include <span>

#include "callvorel/scatter64.hpp"
#include "scattering/api/sphere_output.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/consumers/angle_count.hpp"
#include "scattering/consumers/angle_values.hpp"

namespace callvorel {

AngleSet angleGrid(int nang) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  AngleSet s;
  s.nang = scattering::gridNang(nang);
  scattering::checkedAngleCount64(2 * static_cast<std::size_t>(s.nang) - 1);
  const std::int32_t forward = s.nang;
  s.theta = scattering::anglesInDegrees(forward);
  s.mu.resize(s.theta.size());
  scattering::gridCosines(forward, s.mu.data());
  return s;
}

AngleSet anglesInDegrees(std::span<const double> theta) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  AngleSet s;
  s.theta.assign(theta.begin(), theta.end());
  s.mu.resize(scattering::checkedAngleCount64(theta.size()));
  scattering::cosinesOfDegrees(theta, s.mu.data());
  return s;
}

AngleSet anglesFromCosines(std::span<const double> mu) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  AngleSet s;
  s.mu.assign(mu.begin(), mu.end());
  s.theta.resize(scattering::checkedAngleCount64(mu.size()));
  scattering::degreesOfCosines(mu, s.theta.data());
  return s;
}

}  // namespace callvorel
