// The library's one-sphere functions: the angle grid and scatter.
#include <memory>

#include "callvorel/vorel.hpp"
#include "scattering/call_storage.hpp"
#include "scattering/ieee_arithmetic.hpp"
#include "scattering/library_limits.hpp"
#include "scattering/sphere_computation.hpp"
#include "scattering/sphere_output.hpp"

namespace callvorel {

int angleCount(int nang) {
  return scattering::checkedAngleCount(nang);
}

std::vector<double> scatteringAngles(int nang) {
  const int angles = angleCount(nang);
  // Index of the 90 degree angle, at least 1 because angleCount raises nang to 2, so the division
  // below never has a zero divisor.
  const double forward = static_cast<double>((angles - 1) / 2);  // nang - 1
  std::vector<double> theta(static_cast<std::size_t>(angles));
  // Multiplying before dividing lands the middle angle on exactly 90: nang = 3 gives 0, 45, 90,
  // 135, 180.
  for (int j = 0; j < angles; ++j)
    theta[static_cast<std::size_t>(j)] = (static_cast<double>(j) * 90.0) / forward;
  return theta;
}

// The angle count is checked first, as checkedSphereSize requires, and both limits throw before
// the result or the working storage is allocated.
Scattering scatter(float x, std::complex<float> m, int nang) {
  const int angles = angleCount(nang);
  const scattering::SphereSize size = scattering::checkedSphereSize(x, m, nang);
  Scattering s = scattering::sizedResult(scatteringAngles(nang));
  const std::unique_ptr<scattering::CallStorage> storage = scattering::makeCallStorage();

  // Stays in scope until the return, so it covers both the computation and the storing.
  const scattering::ScopedIeeeArithmetic arithmetic;
  const scattering::Efficiencies e =
      scattering::computeSphere(x, scattering::toComplex32(m), size, *storage);
  scattering::storeSphere(*storage, e, angles, scattering::outputInto(s), 0);
  return s;
}

}  // namespace callvorel
