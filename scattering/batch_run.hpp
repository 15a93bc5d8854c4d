// A batch of spheres across threads. The spheres differ in cost by orders of magnitude (the
// series has about x terms), so they are handed out a unit at a time, the costliest first, from a
// shared counter: the threads finish together whatever the order of the input. A unit is one
// sphere, or where the processor has lanes for it a group of spheres of similar length whose
// series run side by side, one sphere per lane (series_lanes.hpp). Each thread has one working
// storage for all the units it takes, and each sphere's results go to its own place, so no
// result depends on which thread computed it or which spheres shared its group.
#pragma once

#include <atomic>
#include <complex>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "scattering/call_storage.hpp"
#include "scattering/ieee_arithmetic.hpp"
#include "scattering/library_limits.hpp"
#include "scattering/series_lanes.hpp"
#include "scattering/sphere_computation.hpp"

namespace scattering {

// The threads for `units` units of work: `threads`, or every hardware thread for 0; at least 1
// and at most one per unit.
unsigned batchThreads(std::size_t units, unsigned threads);

// The sphere indices, costliest first (ties in index order).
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

// The size of the groups of `spheres` spheres on `workers` threads for a kernel of `lanes` lanes
// (0: none): the lanes, fewer where on more than one thread the batch would otherwise give a thread
// fewer than kUnitsPerThread units to share out, at least 1.
inline constexpr std::size_t kUnitsPerThread = 4;
std::int32_t groupSize(std::size_t spheres, unsigned workers, std::int32_t lanes);

// The first exception of any thread of a batch.
class FirstFailure {
 public:
  bool happened() const { return happened_.load(std::memory_order_relaxed); }
  void record(std::exception_ptr e) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!first_) first_ = std::move(e);
    happened_.store(true, std::memory_order_relaxed);
  }
  // Rethrows the first exception, if any (all threads ended).
  void rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::atomic<bool> happened_{false};
  std::mutex mutex_;
  std::exception_ptr first_;
};

// Computes every sphere (sizes within the limits) and hands each to store(i, storage, e) on the
// thread that computed it. The working storages are allocated before the first sphere. When store
// throws, no thread takes a further sphere, and the first exception is rethrown once all threads
// have ended. Runs on the calling thread and threads - 1 more (fewer when the system refuses to
// start one).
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

template <class Store>
void runBatch(std::span<const float> x, std::span<const std::complex<float>> m,
              std::span<const SphereSize> sizes, unsigned threads, Store store) {
  const std::size_t n = x.size();
  if (n == 0) return;
  const SeriesLaneKernel* kernel = seriesLaneKernel(activeAngularPath());
  const BatchPlan plan =
      planBatch(sizes, groupSize(n, batchThreads(n, threads), kernel ? kernel->lanes : 0));
  const unsigned workers = batchThreads(plan.units.size(), threads);
  std::vector<std::unique_ptr<BatchStorage>> storages;
  storages.reserve(workers);
  for (unsigned t = 0; t < workers; ++t)
    storages.push_back(makeBatchStorage());

  std::atomic<std::size_t> next{0};
  FirstFailure failure;
  auto work = [&](BatchStorage& storage) noexcept {
    const ScopedIeeeArithmetic arithmetic;
    try {
      while (!failure.happened()) {
        const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= plan.units.size()) return;
        computeUnit(plan, plan.units[k], x, m, sizes, kernel, storage, store);
      }
    } catch (...) {
      failure.record(std::current_exception());
    }
  };

  {
    std::vector<std::jthread> others;  // the threads beside the calling one
    others.reserve(workers - 1);
    for (unsigned t = 1; t < workers; ++t) {
      try {
        others.emplace_back(work, std::ref(*storages[t]));
      } catch (const std::system_error&) {
        break;  // the threads started so far and this one share the work
      }
    }
    work(*storages[0]);
  }  // the other threads join here
  failure.rethrow();
}

}  // namespace scattering
