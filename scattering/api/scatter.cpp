// The library's one-sphere functions: the angle grid and scatter. Each sets the computation's
// arithmetic before anything else, the limit tests included.
#include <memory>

#include "callvorel/scatter.hpp"
#include "scattering/api/sphere_output.hpp"
#include "scattering/arith/complex_conversion.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/consumers/angle_count.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/series/sphere_computation.hpp"

namespace callvorel {

int angleCount(int nang) {
  return scattering::checkedAngleCount(nang);
}

// The grid covers 0 to 90 degrees and the result goes on to 180: a grid of 3 gives 0, 45, 90, 135
// and 180.
std::vector<double> scatteringAngles(int nang) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  return scattering::anglesInDegrees(scattering::checkedNang(nang));
}

Scattering scatter(float x, std::complex<float> m, int nang) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  const std::int32_t grid = scattering::checkedNang(nang);
  const scattering::SphereSize size = scattering::checkedSphereSize(x, m, grid);
  // The vectors must have their full size before outputInto takes pointers into them below.
  Scattering s = scattering::sizedResult(scattering::anglesInDegrees(grid));
  const std::unique_ptr<scattering::CallStorage> storage = scattering::makeCallStorage();
  const scattering::Efficiencies e =
      scattering::computeSphere(x, scattering::toComplex32(m), size, *storage);
  // computeSphere leaves the amplitudes in the storage and returns only the efficiencies, so this
  // call needs the same storage, still unchanged. The index is 0 because the output holds a single
  // sphere.
  scattering::storeSphere(*storage, e, scattering::resultAngleCount(grid),
                          scattering::outputInto(s), 0);
  return s;
}

}  // namespace callvorel
