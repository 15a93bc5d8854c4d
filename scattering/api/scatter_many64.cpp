// The library's binary64 batch: the checks of the whole batch, then the spheres across threads
// into the caller's arrays, in groups whose series run side by side where the processor has lanes
// for them (sphere_lanes.hpp).
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/api/sphere_output.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/batch_spheres.hpp"
#include "scattering/batch/sphere_checks.hpp"

namespace callvorel {

void scatterMany64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                       const AngleSet& angles, const BatchOutput64& out, unsigned threads,
                       bool gain, const StopRequest& stop) {
  using namespace scattering;
  const ScopedIeeeArithmetic arithmetic;
  const std::vector<SphereSize64> sizes = checkedBatch64(x, m, angles, gain, threads);
  if (x.empty()) return;
  const SeriesAngles chosen = seriesAnglesOf(angles);
  const std::size_t count = angles.theta.size();
  runBatch(Spheres64{chosen}, x, m, sizes, threads, stop,
           [&](std::size_t i, const SizedStorage&, const SphereResult64& result) {
             storeSphere64(result, count, out, i);
           });
}

}  // namespace callvorel
