// The library's batch functions: the checks of a whole batch, then the batch across threads into
// the caller's arrays or into one result per sphere.
#include <stdexcept>
#include <string>
#include <vector>

#include "callvorel/vorel.hpp"
#include "scattering/batch_run.hpp"
#include "scattering/library_limits.hpp"
#include "scattering/processor_set.hpp"
#include "scattering/sphere_output.hpp"

namespace callvorel {
namespace {

// Every check of a batch, in this order: the size of m, the angle count, then each sphere's series
// in index order. The sizes of the spheres.
std::vector<scattering::SphereSize> checkedBatch(std::span<const float> x,
                                                 std::span<const std::complex<float>> m, int nang) {
  if (m.size() != 1 && m.size() != x.size())
    throw std::invalid_argument("m holds " + std::to_string(m.size()) +
                                " indices; it must hold 1 or one per sphere (" +
                                std::to_string(x.size()) + ")");
  angleCount(nang);
  std::vector<scattering::SphereSize> sizes;
  sizes.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    sizes.push_back(scattering::checkedSphereSize(x[i], scattering::indexOf(m, i), nang, i));
  return sizes;
}

}  // namespace

void scatterManyInto(std::span<const float> x, std::span<const std::complex<float>> m, int nang,
                     const BatchOutput& out, unsigned threads, const StopRequest& stop) {
  const std::vector<scattering::SphereSize> sizes = checkedBatch(x, m, nang);
  const std::int32_t angles = angleCount(nang);
  scattering::runBatch(x, m, sizes, threads, stop,
                       [&](std::size_t i, const scattering::CallStorage& storage,
                           const scattering::Efficiencies& e) {
                         scattering::storeSphere(storage, e, angles, out, i);
                       });
}

std::vector<Scattering> scatterMany(std::span<const float> x,
                                    std::span<const std::complex<float>> m, int nang,
                                    unsigned threads, const StopRequest& stop) {
  const std::vector<scattering::SphereSize> sizes = checkedBatch(x, m, nang);
  const std::int32_t angles = angleCount(nang);
  const std::vector<double> theta = scatteringAngles(nang);
  // Each result is allocated by the thread that computes it, so that the allocations and the
  // first writes of their memory run in parallel as well.
  std::vector<Scattering> results(x.size());
  scattering::runBatch(x, m, sizes, threads, stop,
                       [&](std::size_t i, const scattering::CallStorage& storage,
                           const scattering::Efficiencies& e) {
                         results[i] = scattering::sizedResult(theta);
                         scattering::storeSphere(storage, e, angles,
                                                 scattering::outputInto(results[i]), 0);
                       });
  return results;
}

unsigned defaultThreadCount() {
  return scattering::availableProcessors();
}

void releaseBatchResources() {
  scattering::releasePool();
}

}  // namespace callvorel
