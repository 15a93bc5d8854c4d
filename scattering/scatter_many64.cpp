// The library's binary64 batch: the checks of the whole batch, then the spheres across threads
// into the caller's arrays, in groups whose series run side by side where the processor has lanes
// for them (series_lanes64.hpp).
#include <memory>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/angular_path.hpp"
#include "scattering/batch_run.hpp"
#include "scattering/ieee_arithmetic.hpp"
#include "scattering/inputs64.hpp"
#include "scattering/series_lanes64.hpp"
#include "scattering/sized_storage.hpp"
#include "scattering/sphere_computation64.hpp"
#include "scattering/sphere_cost.hpp"
#include "scattering/sphere_output64.hpp"
#include "scattering/worker_pool.hpp"

namespace scattering {
namespace {

// A thread's working storage in a binary64 batch: that of one sphere, and that of a group.
struct BatchStorage64 {
  SizedStorage one;
  GroupStorage group;
};

std::unique_ptr<BatchStorage64> makeBatchStorage64() {
  return std::make_unique<BatchStorage64>();
}

}  // namespace
}  // namespace scattering

namespace callvorel {

void scatterMany64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                       const AngleSet& angles, const BatchOutput64& out, unsigned threads,
                       bool gain, const StopRequest& stop) {
  using namespace scattering;
  const ScopedIeeeArithmetic arithmetic;
  const std::vector<SphereSize64> sizes = checkedBatch64(x, m, angles, gain);
  if (x.empty()) return;
  const SeriesAngles chosen = seriesAnglesOf(angles);
  const std::size_t count = angles.theta.size();
  const SeriesLaneKernel* kernel = seriesLaneKernel(activeAngularPath());
  const BatchSchedule schedule = scheduleSpheres(
      std::span<const SphereSize64>(sizes),
      [&](const SphereSize64& size) { return sphereCost64(size, chosen.layout.forward); }, threads,
      kernel != nullptr ? kernel->lanes : 0);
  const BatchPlan& plan = schedule.plan;

  const auto compute = [&](std::size_t k, BatchStorage64& storage) {
    const BatchUnit& unit = plan.units[k];
    if (!unit.inLanes) {
      const std::size_t i = plan.spheres[unit.begin];
      storeSphere64(
          computeSphere64(x[i], toComplex64(indexOf(m, i)), sizes[i], chosen, storage.one), count,
          out, i);
      return;
    }
    GroupMember64 members[kMaxSphereLanes];
    for (std::int32_t l = 0; l < unit.count; ++l) {
      const std::size_t i = plan.spheres[unit.begin + static_cast<std::size_t>(l)];
      members[l] = {x[i], toComplex64(indexOf(m, i)), &sizes[i]};
    }
    const std::span<const GroupMember64> group(members, static_cast<std::size_t>(unit.count));
    runGroup(*kernel, group, chosen, storage.group);
    for (std::int32_t l = 0; l < unit.count; ++l)
      storeSphere64(finishMember(group, l, storage.group, chosen, storage.one), count, out,
                    plan.spheres[unit.begin + static_cast<std::size_t>(l)]);
  };
  const UnitWork work{plan, compute};
  runBatchOf<BatchStorage64, makeBatchStorage64>(schedule.order, schedule.threads, stop, work);
}

}  // namespace callvorel
