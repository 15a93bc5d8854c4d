/*
 * Turns estimated costs per sphere into a schedule: which spheres run together, in what order the
 * units are taken, and on how many threads. scheduleBatch drives the steps, each needing the one
 * before: sort the spheres, cut them into units, price the units, derive the thread count from the
 * prices, and order the units for that count. Spheres and units are handled by index throughout,
 * so the input arrays stay as they are.
 */
#include "scattering/batch/batch_run.hpp"

#include <algorithm>
#include <numeric>

#include "scattering/batch/processor_set.hpp"
#include "scattering/batch/thread_limit.hpp"

namespace scattering {

unsigned batchThreads(std::size_t items, unsigned threads, double totalCost) {
  checkThreadCount(threads);
  std::size_t t = threads;
  if (t == 0) {
    t = availableProcessors();
    // The cost is finite and positive, so the quotient converts to size_t after the comparison.
    const double worth = totalCost / kMinCostPerThread;
    // With 2.0e5 per thread, a total of 5.0e5 is worth 2.5 and gives 2 threads, while 1.0e5 gives
    // 1. An explicit thread count skips this limit.
    if (worth < static_cast<double>(t)) t = worth < 1.0 ? 1 : static_cast<std::size_t>(worth);
  }
  t = std::min(t, items);
  return t == 0 ? 1 : static_cast<unsigned>(t);
}

unsigned pieceThreads(std::size_t spheres, unsigned threads, double costPerSphere) {
  const unsigned asked = threads == 0 ? 0 : std::min(threads, availableProcessors());
  return batchThreads(pieceCount(spheres, kSpherePiece), asked,
                      costPerSphere * static_cast<double>(spheres));
}

std::vector<std::size_t> costliestFirst(std::span<const double> costs, unsigned threads) {
  const std::size_t n = costs.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto costlier = [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; };
  // Runs of consecutive spheres sorted on the threads, then merged pairwise, the left run's
  // spheres first among equals: the order of one stable sort.
  std::size_t runs = 1;
  // The largest power of two within the thread count: 6 threads give 4 runs.
  for (const unsigned t = pieceThreads(n, threads, kSortCost); runs * 2 <= t;)
    runs *= 2;
  if (runs == 1) {
    std::stable_sort(order.begin(), order.end(), costlier);
    return order;
  }
  const std::size_t length = pieceCount(n, runs);
  forEachPiece(n, length, static_cast<unsigned>(runs), [&](std::size_t begin, std::size_t end) {
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(begin),
                     order.begin() + static_cast<std::ptrdiff_t>(end), costlier);
  });
  std::vector<std::size_t> merged(n);
  // Sorted stretches double in length each pass: 10 spheres in runs of 3 merge into 6 and 4, then
  // into 10.
  for (std::size_t width = length; width < n; width *= 2) {
    forEachPiece(n, 2 * width, static_cast<unsigned>(pieceCount(n, 2 * width)),
                 [&](std::size_t begin, std::size_t end) {
                   const auto at = [&](std::size_t k) {
                     return order.begin() + static_cast<std::ptrdiff_t>(k);
                   };
                   // A last piece without a right-hand run gets middle == end, and the merge just
                   // copies it.
                   const std::size_t middle = std::min(begin + width, end);
                   std::merge(at(begin), at(middle), at(middle), at(end),
                              merged.begin() + static_cast<std::ptrdiff_t>(begin), costlier);
                 });
    // Each pass reads order and writes merged, so the swap leaves the newest result in order, for
    // the next pass or the return.
    order.swap(merged);
  }
  return order;
}

std::vector<std::size_t> costliestFirst(std::span<const SphereSize> sizes) {
  std::vector<double> costs(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i)
    costs[i] = sphereCost(sizes[i]);
  return costliestFirst(costs);
}

double unitCost(const BatchPlan& plan, const BatchUnit& unit, std::span<const double> costs) {
  double most = 0, all = 0;
  for (std::int32_t l = 0; l < unit.count; ++l) {
    const double c = costs[plan.spheres[unit.begin + static_cast<std::size_t>(l)]];
    most = std::max(most, c);
    all += c;
  }
  // Costs 8, 4 and 4 give 8 + 0.25 * 8 = 10; a unit of one sphere keeps its full cost.
  return most + kGroupMemberShare * (all - most);
}

BatchPlan planUnits(std::span<const std::size_t> order, std::span<const bool> inLanes,
                    std::int32_t groupSize) {
  BatchPlan plan;
  plan.spheres.reserve(order.size());
  std::vector<std::size_t> alone;
  auto closeGroup = [&plan](std::size_t begin) {
    const std::size_t count = plan.spheres.size() - begin;
    if (count != 0) plan.units.push_back({begin, static_cast<std::int32_t>(count), true});
  };
  std::size_t groupBegin = 0;
  for (std::size_t i : order) {
    if (groupSize == 0 || !inLanes[i]) {
      // A sphere alone waits in `alone` until the group being filled is closed.
      alone.push_back(i);
      continue;
    }
    plan.spheres.push_back(i);
    // With groups of 2 and the order L1 A L2 B L3, where A and B cannot use lanes, the units
    // become {L1 L2}, A, {L3}, B. Holding A back keeps the group's spheres consecutive, as
    // BatchUnit requires.
    if (plan.spheres.size() - groupBegin == static_cast<std::size_t>(groupSize)) {
      closeGroup(groupBegin);
      for (std::size_t a : alone) {
        plan.units.push_back({plan.spheres.size(), 1, false});
        plan.spheres.push_back(a);
      }
      alone.clear();
      groupBegin = plan.spheres.size();
    }
  }
  // The last group may be partly filled, or empty, in which case no unit is added.
  closeGroup(groupBegin);
  for (std::size_t a : alone) {
    plan.units.push_back({plan.spheres.size(), 1, false});
    plan.spheres.push_back(a);
  }
  return plan;
}

std::vector<std::size_t> unitOrder(std::span<const double> unitCosts, double total,
                                   unsigned threads) {
  const std::size_t n = unitCosts.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (threads < 2) return order;
  // The head of the order, up to its last costly unit, keeps the plan's order.
  const double small = total / (static_cast<double>(threads) * kTailShares);
  std::size_t head = n;
  // The scan starts from the end because unit costs need not fall steadily: a group is priced by
  // its members together, a lone sphere by itself.
  while (head > 0 && unitCosts[head - 1] < small)
    --head;
  const std::size_t rest = n - head;
  if (rest < kMinRunsLength * threads) return order;
  // The others in `threads` runs of consecutive units, taken one from each run in turn.
  std::size_t k = head;
  // With head 0, 18 units and 4 threads, the runs begin at 0, 4, 9 and 13, so the order starts 0,
  // 4, 9, 13, 1, 5. Runs differ in length by at most one, and the last round skips those already
  // used up.
  for (std::size_t j = 0; j < (rest + threads - 1) / threads; ++j)
    for (std::size_t r = 0; r < threads; ++r) {
      const std::size_t begin = head + rest * r / threads, end = head + rest * (r + 1) / threads;
      if (begin + j < end) order[k++] = begin + j;
    }
  return order;
}

BatchSchedule scheduleBatch(std::span<const double> costs, std::span<const bool> inLanes,
                            unsigned threads, std::int32_t lanes) {
  BatchSchedule schedule{planUnits(costliestFirst(costs, threads), inLanes, lanes), {}, 0};
  const std::vector<BatchUnit>& units = schedule.plan.units;
  std::vector<double> unitCosts(units.size());
  double total = 0;
  for (std::size_t k = 0; k < units.size(); ++k) {
    unitCosts[k] = unitCost(schedule.plan, units[k], costs);
    total += unitCosts[k];
  }
  schedule.threads = batchThreads(units.size(), threads, total);
  // Takes the settled thread count, not the requested one, which may be 0 or more than there are
  // units.
  schedule.order = unitOrder(unitCosts, total, schedule.threads);
  return schedule;
}

BatchPlan planBatch(std::span<const SphereSize> sizes, std::int32_t groupSize) {
  // A plain bool array, since std::vector<bool> packs its bits and cannot be viewed as a span of
  // bool.
  const std::unique_ptr<bool[]> inLanes(new bool[sizes.size()]);
  for (std::size_t i = 0; i < sizes.size(); ++i)
    inLanes[i] = runsInLanes(sizes[i]);
  return planUnits(costliestFirst(sizes), {inLanes.get(), sizes.size()}, groupSize);
}

}  // namespace scattering
