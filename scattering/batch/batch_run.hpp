// A batch of spheres on the batch runtime. The spheres differ in cost by orders of magnitude (the
// series has about x terms), so they are handed out a unit at a time, the costliest first, from a
// shared counter: the threads finish together whatever the order of the input. The many small
// units of the end are taken from runs far apart (unitOrder), so that threads writing fresh result
// memory do not meet in the same page tables. A unit is one
// sphere, or where the processor has lanes for it a group of spheres of similar length whose
// series run side by side, one sphere per lane (sphere_lanes.hpp). Each thread has one working
// storage for all the units it takes, and each sphere's results go to its own place, so no
// result depends on which thread computed it or which spheres shared its group.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "callvorel/stop.hpp"
#include "scattering/arith/complex_conversion.hpp"
#include "scattering/batch/pieces_on_threads.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/batch/sphere_cost.hpp"
#include "scattering/batch/worker_pool.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/series/sphere_lanes.hpp"
#include "scattering/simd/sphere_lane_path.hpp"

namespace scattering {

// The least estimated work (sphereCost, in its nanoseconds) that is worth another thread: about
// 0.1 ms of one core, the estimate being about twice the time, several times what it takes to
// wake a thread and wait for it.
inline constexpr double kMinCostPerThread = 2.0e5;

// The threads for `items` items of work (spheres, units of a plan, pieces of a sphere's angles) of
// `totalCost` in all: `threads` as asked, or for 0 the processors the process may run on, with no
// more threads than the work is worth (a small batch runs on the calling thread alone); at least 1
// and at most one per item. std::invalid_argument for
// threads beyond maxBatchThreads() (batch/thread_limit.hpp).
unsigned batchThreads(std::size_t items, unsigned threads, double totalCost);

// The spheres a thread takes at a time of the per-sphere work before a batch (its checks, its
// estimates), and the estimated work of that per sphere (in the units of sphereCost): about 70 ns
// to check a binary64 sphere's series length, about 10 ns to estimate its work.
inline constexpr std::size_t kSpherePiece = 2048;
inline constexpr double kCheckCost = 140.0;
inline constexpr double kSizingCost = 20.0;
inline constexpr double kSortCost = 30.0;  // a sphere's share of sorting a batch by its work

// The threads for such work over `spheres` spheres of `costPerSphere` each, for a batch asked for
// `threads` (0: as many as the work is worth): never more than the processors, so that a thread
// count the batch refuses is refused by the batch itself, after this work, as it always was.
unsigned pieceThreads(std::size_t spheres, unsigned threads, double costPerSphere);

// The sphere indices, costliest first (ties in index order): by the given costs, or by the work
// of the program's series and angles (sphere_cost.hpp). A large batch's sort is shared by up to
// `threads` batch threads (pieceThreads), with the same order.
std::vector<std::size_t> costliestFirst(std::span<const double> costs, unsigned threads = 1);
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

// The estimated work of a group beside that of its members computed alone: its costliest member
// in full and kGroupMemberShare of each other one. The lanes carry the series of every member at
// once, and each member's angles follow on its own, so that a group of 8 at x = 1000 takes about
// 1/7 of the members' time alone at 2 angles and about 1/1.8 at 91.
inline constexpr double kGroupMemberShare = 0.25;

// The estimated work of `unit` of `plan` for spheres whose estimated work is `costs`.
double unitCost(const BatchPlan& plan, const BatchUnit& unit, std::span<const double> costs);

// The order in which `threads` threads take units of a plan whose estimated works, costliest
// first, are unitCosts (summing to total): the costly units first, in the plan's order, each at
// least 1/kTailShares of a thread's share of the work; then the others cut into `threads` runs of
// consecutive units and taken one from each run in turn (when there are at least kMinRunsLength
// a run), so that the units under way at any moment write to places of the results far apart,
// as independent processes each doing a share would, rather than to neighbouring ones: first
// writes to neighbouring places of fresh memory make the threads wait for each other in the
// system's page tables. The last units taken are then at most 1/kTailShares of a thread's share.
inline constexpr double kTailShares = 64.0;
inline constexpr std::size_t kMinRunsLength = 4;
std::vector<std::size_t> unitOrder(std::span<const double> unitCosts, double total,
                                   unsigned threads);

// A batch's units and the threads that run them.
struct BatchSchedule {
  BatchPlan plan;
  std::vector<std::size_t> order;  // the units in the order the runtime takes them (unitOrder)
  unsigned threads;                // batchThreads, at most one per unit
};

// The schedule of spheres whose estimated work is `costs` (sphere_cost.hpp), inLanes[i] whether
// sphere i may run in a group: first the plan (planUnits) in whole groups of the `lanes` of the
// series kernel (0: none), then the threads for `threads` as asked by the units and their work
// (batchThreads over the units and unitCost): a group is never split to give a thread more to do,
// so that a small batch keeps its lanes and the calling thread where the work is not worth more.
BatchSchedule scheduleBatch(std::span<const double> costs, std::span<const bool> inLanes,
                            unsigned threads, std::int32_t lanes);

// The same for spheres of `sizes`: the work of sphere i cost(sizes[i]), in a group where
// runsInLanes(sizes[i]) (of either precision).
// The estimates and lane tests of a large batch are shared by the batch threads (pieceThreads).
template <class Size, class Cost>
BatchSchedule scheduleSpheres(std::span<const Size> sizes, const Cost& cost, unsigned threads,
                              std::int32_t lanes) {
  std::vector<double> costs(sizes.size());
  const std::unique_ptr<bool[]> inLanes(new bool[sizes.size()]);
  forEachPiece(sizes.size(), kSpherePiece, pieceThreads(sizes.size(), threads, kSizingCost),
               [&](std::size_t begin, std::size_t end) {
                 for (std::size_t i = begin; i < end; ++i) {
                   costs[i] = cost(sizes[i]);
                   inLanes[i] = runsInLanes(sizes[i]);
                 }
               });
  return scheduleBatch(costs, {inLanes.get(), sizes.size()}, threads, lanes);
}

// The work of a batch's units for runBatchOf: compute(k, storage) computes unit k of the plan,
// spheres(k) says how many spheres it holds (for the count of a stopped batch).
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

// Computes every sphere (sizes within the limits) of one precision's computation `spheres` (see
// batch_spheres.hpp: its types, a thread's working storage, the estimated work of a sphere, the
// one-sphere computation, a group's run and each member's finish) and hands each to
// store(i, storage.one, result) on the thread that computed it, a unit of the plan at a time.
// When store throws, or `stop` asks for a stop, no thread takes a further unit, and the first
// exception (or callvorel::BatchStopped) is thrown once the units under way have ended; see
// runBatchWork.
template <class Spheres, class Store>
void runBatch(const Spheres& spheres, std::span<const typename Spheres::Real> x,
              std::span<const std::complex<typename Spheres::Real>> m,
              std::span<const typename Spheres::Size> sizes, unsigned threads,
              const callvorel::StopRequest& stop, Store store) {
  if (x.empty()) return;
  using Storage = typename Spheres::Storage;
  using Member = typename Spheres::Member;
  const SphereLaneKernel* kernel = activeSphereLaneKernel();
  const BatchSchedule schedule = scheduleSpheres(
      sizes, [&](const typename Spheres::Size& size) { return spheres.cost(size); }, threads,
      kernel != nullptr ? kernel->lanes : 0);
  const BatchPlan& plan = schedule.plan;
  const auto work = [&](std::size_t k, Storage& storage) {
    const BatchUnit& unit = plan.units[k];
    if (!unit.inLanes) {
      const std::size_t i = plan.spheres[unit.begin];
      const auto result = spheres.one(x[i], fromStdComplex(indexOf(m, i)), sizes[i], storage.one);
      store(i, std::as_const(storage.one), result);
      return;
    }
    Member members[kMaxSphereLanes];
    for (std::int32_t l = 0; l < unit.count; ++l) {
      const std::size_t i = plan.spheres[unit.begin + static_cast<std::size_t>(l)];
      members[l] = {x[i], fromStdComplex(indexOf(m, i)), &sizes[i]};
    }
    const std::span<const Member> group(members, static_cast<std::size_t>(unit.count));
    spheres.group(*kernel, group, storage.group);
    for (std::int32_t l = 0; l < unit.count; ++l) {
      const auto result = spheres.member(group, l, storage.group, storage.one);
      store(plan.spheres[unit.begin + static_cast<std::size_t>(l)], std::as_const(storage.one),
            result);
    }
  };
  runBatchOf<Storage, Spheres::makeStorage>(schedule.order, schedule.threads, stop,
                                            UnitWork{plan, work});
}

}  // namespace scattering
