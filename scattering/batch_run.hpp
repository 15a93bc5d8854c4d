// A batch of spheres on the batch runtime. The spheres differ in cost by orders of magnitude (the
// series has about x terms), so they are handed out a unit at a time, the costliest first, from a
// shared counter: the threads finish together whatever the order of the input. A unit is one
// sphere, or where the processor has lanes for it a group of spheres of similar length whose
// series run side by side, one sphere per lane (series_lanes.hpp). Each thread has one working
// storage for all the units it takes, and each sphere's results go to its own place, so no
// result depends on which thread computed it or which spheres shared its group.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "callvorel/vorel.hpp"
#include "scattering/angular_path.hpp"
#include "scattering/call_storage.hpp"
#include "scattering/library_limits.hpp"
#include "scattering/series_lanes.hpp"
#include "scattering/sphere_computation.hpp"
#include "scattering/sphere_cost.hpp"
#include "scattering/worker_pool.hpp"

namespace scattering {

// The least estimated work (sphereCost, in its nanoseconds) that is worth another thread: about
// 0.1 ms of one core, the estimate being about twice the time, several times what it takes to
// wake a thread and wait for it.
inline constexpr double kMinCostPerThread = 2.0e5;

// The threads for spheres of `totalCost` in all: `threads` as asked, or for 0 the processors the
// process may run on, with no more threads than the work is worth (a small batch runs on the
// calling thread alone); at least 1 and at most one per sphere. std::invalid_argument for
// threads beyond maxBatchThreads() (batch/thread_limit.hpp).
unsigned batchThreads(std::size_t spheres, unsigned threads, double totalCost);

// The sphere indices, costliest first (ties in index order): by the given costs, or by the work
// of the program's series and angles (sphere_cost.hpp).
std::vector<std::size_t> costliestFirst(std::span<const double> costs);
std::vector<std::size_t> costliestFirst(std::span<const SphereSize> sizes);

// A unit of a batch's work: `count` spheres at BatchPlan::spheres[begin ..], in the lanes of a
// group, or one sphere alone (inLanes false, count 1).
struct BatchUnit {
  std::size_t begin;
  std::int32_t count;
  bool inLanes;
};

struct BatchPlan {
  std::vector<std::size_t> spheres;  // sphere indices, each unit's consecutive
  std::vector<BatchUnit> units;      // costliest first
};

// The spheres costliest first (costliestFirst), those that runsInLanes in groups of up to
// `groupSize` consecutive ones in that order, the others alone; groupSize 0: every sphere alone.
BatchPlan planBatch(std::span<const SphereSize> sizes, std::int32_t groupSize);

// The same for any spheres: `order` the spheres costliest first, inLanes[i] whether sphere i may
// run in a group.
BatchPlan planUnits(std::span<const std::size_t> order, std::span<const bool> inLanes,
                    std::int32_t groupSize);

// The size of the groups of `spheres` spheres on `workers` threads for a kernel of `lanes` lanes
// (0: none): the lanes, fewer where on more than one thread the batch would otherwise give a thread
// fewer than kUnitsPerThread units to share out, at least 1.
inline constexpr std::size_t kUnitsPerThread = 4;
std::int32_t groupSize(std::size_t spheres, unsigned workers, std::int32_t lanes);

// A batch's units and the threads that run them.
struct BatchSchedule {
  BatchPlan plan;
  std::vector<std::size_t> order;  // the units in the plan's order, as the runtime takes them
  unsigned threads;                // batchThreads, at most one per unit
};

// The schedule of spheres whose estimated work is `costs` (sphere_cost.hpp), inLanes[i] whether
// sphere i may run in a group: the threads for `threads` as asked (batchThreads), and the plan
// (planUnits) in groups of groupSize for a series kernel of `lanes` lanes (0: none).
BatchSchedule scheduleBatch(std::span<const double> costs, std::span<const bool> inLanes,
                            unsigned threads, std::int32_t lanes);

// The same for spheres of `sizes`: the work of sphere i cost(sizes[i]), in a group where
// runsInLanes(sizes[i]) (of either precision).
template <class Size, class Cost>
BatchSchedule scheduleSpheres(std::span<const Size> sizes, const Cost& cost, unsigned threads,
                              std::int32_t lanes) {
  std::vector<double> costs(sizes.size());
  const std::unique_ptr<bool[]> inLanes(new bool[sizes.size()]);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    costs[i] = cost(sizes[i]);
    inLanes[i] = runsInLanes(sizes[i]);
  }
  return scheduleBatch(costs, {inLanes.get(), sizes.size()}, threads, lanes);
}

// The work of a batch's units for runBatchOf: compute(k, storage) computes unit k of the plan,
// spheres(k) says how many spheres it holds.
template <class Compute>
struct UnitWork {
  const BatchPlan& plan;
  Compute compute;
  template <class Storage>
  void operator()(std::size_t k, Storage& storage) const {
    compute(k, storage);
  }
  std::size_t spheres(std::size_t k) const { return static_cast<std::size_t>(plan.units[k].count); }
};
template <class Compute>
UnitWork(const BatchPlan&, Compute) -> UnitWork<Compute>;

// A thread's working storage in a batch: that of one sphere, and that of a group.
struct BatchStorage {
  CallStorage one;
  GroupStorage group;
};

// Uninitialised storage, as makeCallStorage; throws std::bad_alloc.
inline std::unique_ptr<BatchStorage> makeBatchStorage() {
  return std::make_unique_for_overwrite<BatchStorage>();
}

// The spheres of one unit of the plan, each handed to store(i, storage.one, e) in turn; kernel
// the series lanes the plan was made for (nullptr when it has no groups).
template <class Store>
void computeUnit(const BatchPlan& plan, const BatchUnit& unit, std::span<const float> x,
                 std::span<const std::complex<float>> m, std::span<const SphereSize> sizes,
                 const SeriesLaneKernel* kernel, BatchStorage& storage, Store& store) {
  if (!unit.inLanes) {
    const std::size_t i = plan.spheres[unit.begin];
    const Efficiencies e = computeSphere(x[i], toComplex32(indexOf(m, i)), sizes[i], storage.one);
    store(i, static_cast<const CallStorage&>(storage.one), e);
    return;
  }
  GroupMember members[kMaxSphereLanes];
  for (std::int32_t l = 0; l < unit.count; ++l) {
    const std::size_t i = plan.spheres[unit.begin + static_cast<std::size_t>(l)];
    members[l] = {x[i], toComplex32(indexOf(m, i)), &sizes[i]};
  }
  const std::span<const GroupMember> group(members, static_cast<std::size_t>(unit.count));
  runGroup(*kernel, group, storage.group);
  for (std::int32_t l = 0; l < unit.count; ++l) {
    const Efficiencies e = finishMember(group, l, storage.group, storage.one);
    store(plan.spheres[unit.begin + static_cast<std::size_t>(l)],
          static_cast<const CallStorage&>(storage.one), e);
  }
}

// Computes every sphere (sizes within the limits) and hands each to store(i, storage, e) on the
// thread that computed it, a unit of the plan at a time. When store throws, or `stop` asks for a
// stop, no thread takes a further unit, and the first exception (or callvorel::BatchStopped) is
// thrown once the units under way have ended; see runBatchWork.
template <class Store>
void runBatch(std::span<const float> x, std::span<const std::complex<float>> m,
              std::span<const SphereSize> sizes, unsigned threads,
              const callvorel::StopRequest& stop, Store store) {
  if (x.empty()) return;
  const SeriesLaneKernel* kernel = seriesLaneKernel(activeAngularPath());
  const BatchSchedule schedule =
      scheduleSpheres(sizes, sphereCost, threads, kernel != nullptr ? kernel->lanes : 0);
  const auto compute = [&](std::size_t k, BatchStorage& storage) {
    computeUnit(schedule.plan, schedule.plan.units[k], x, m, sizes, kernel, storage, store);
  };
  const UnitWork work{schedule.plan, compute};
  runBatchOf<BatchStorage, makeBatchStorage>(schedule.order, schedule.threads, stop, work);
}

}  // namespace scattering
