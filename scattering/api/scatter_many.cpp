// The library's batch functions: the checks of a whole batch, then the batch across threads into
// the caller's arrays or into one result per sphere. Each sets the computation's arithmetic before
// anything else, the checks included.
#include <vector>

#include "callvorel/scatter.hpp"
#include "scattering/api/sphere_output.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/batch_spheres.hpp"
#include "scattering/batch/processor_set.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/batch/thread_limit.hpp"
#include "scattering/consumers/angle_count.hpp"

namespace callvorel {

void scatterManyInto(std::span<const float> x, std::span<const std::complex<float>> m, int nang,
                     const BatchOutput& out, unsigned threads, const StopRequest& stop) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  const std::vector<scattering::SphereSize> sizes = scattering::checkedBatch(x, m, nang);
  const std::int32_t angles = scattering::resultAngleCount(nang);
  scattering::runBatch(scattering::ProgramSpheres{}, x, m, sizes, threads, stop,
                       [&](std::size_t i, const scattering::CallStorage& storage,
                           const scattering::Efficiencies& e) {
                         scattering::storeSphere(storage, e, angles, out, i);
                       });
}

std::vector<Scattering> scatterMany(std::span<const float> x,
                                    std::span<const std::complex<float>> m, int nang,
                                    unsigned threads, const StopRequest& stop) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  const std::vector<scattering::SphereSize> sizes = scattering::checkedBatch(x, m, nang);
  const std::int32_t angles = scattering::resultAngleCount(nang);
  const std::vector<double> theta = scattering::anglesInDegrees(scattering::gridNang(nang));
  // Each result is allocated by the thread that computes it, so that the allocations and the
  // first writes of their memory run in parallel as well.
  std::vector<Scattering> results(x.size());
  scattering::runBatch(scattering::ProgramSpheres{}, x, m, sizes, threads, stop,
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

unsigned maxThreadCount() {
  return scattering::maxBatchThreads();
}

void releaseBatchResources() {
  scattering::releasePool();
}

}  // namespace callvorel
