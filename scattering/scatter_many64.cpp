// The library's binary64 batch: the checks of the whole batch, then the spheres across threads
// into the caller's arrays.
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/batch_run.hpp"
#include "scattering/ieee_arithmetic.hpp"
#include "scattering/inputs64.hpp"
#include "scattering/sized_storage.hpp"
#include "scattering/sphere_computation64.hpp"
#include "scattering/sphere_cost.hpp"
#include "scattering/sphere_output64.hpp"
#include "scattering/worker_pool.hpp"

namespace callvorel {

void scatterMany64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                       const AngleSet& angles, const BatchOutput64& out, unsigned threads,
                       bool gain, const StopRequest& stop) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  const std::vector<scattering::SphereSize64> sizes =
      scattering::checkedBatch64(x, m, angles, gain);
  if (x.empty()) return;
  const scattering::SeriesAngles chosen = scattering::seriesAnglesOf(angles);
  const std::size_t count = angles.theta.size();
  std::vector<double> costs;
  costs.reserve(sizes.size());
  double total = 0;
  for (const scattering::SphereSize64& size : sizes) {
    costs.push_back(scattering::sphereCost64(size, chosen.layout.forward));
    total += costs.back();
  }
  const auto work = [&](std::size_t i, scattering::SizedStorage& storage) {
    const scattering::SphereResult64 r = scattering::computeSphere64(
        x[i], scattering::toComplex64(scattering::indexOf(m, i)), sizes[i], chosen, storage);
    scattering::storeSphere64(r, count, out, i);
  };
  scattering::runBatchOf<scattering::SizedStorage, scattering::makeSizedStorage>(
      scattering::costliestFirst(costs), scattering::batchThreads(x.size(), threads, total), stop,
      work);
}

}  // namespace callvorel
