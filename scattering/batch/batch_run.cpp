#include "scattering/batch/batch_run.hpp"

#include <algorithm>
#include <numeric>

#include "scattering/batch/processor_set.hpp"
#include "scattering/batch/thread_limit.hpp"

namespace scattering {

unsigned batchThreads(std::size_t spheres, unsigned threads, double totalCost) {
  checkThreadCount(threads);
  std::size_t t = threads;
  if (t == 0) {
    t = availableProcessors();
    // The cost is finite and positive, so the quotient converts to size_t after the comparison.
    const double worth = totalCost / kMinCostPerThread;
    if (worth < static_cast<double>(t)) t = worth < 1.0 ? 1 : static_cast<std::size_t>(worth);
  }
  t = std::min(t, spheres);
  return t == 0 ? 1 : static_cast<unsigned>(t);
}

std::vector<std::size_t> costliestFirst(std::span<const double> costs) {
  std::vector<std::size_t> order(costs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
  return order;
}

std::vector<std::size_t> costliestFirst(std::span<const SphereSize> sizes) {
  std::vector<double> costs(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i)
    costs[i] = sphereCost(sizes[i]);
  return costliestFirst(costs);
}

std::int32_t groupSize(std::size_t spheres, unsigned workers, std::int32_t lanes) {
  if (lanes == 0) return 0;
  if (workers <= 1) return lanes;  // nothing to share out
  const std::size_t perUnit = spheres / (static_cast<std::size_t>(workers) * kUnitsPerThread);
  if (perUnit < 1) return 1;
  return perUnit < static_cast<std::size_t>(lanes) ? static_cast<std::int32_t>(perUnit) : lanes;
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
  closeGroup(groupBegin);
  for (std::size_t a : alone) {
    plan.units.push_back({plan.spheres.size(), 1, false});
    plan.spheres.push_back(a);
  }
  return plan;
}

BatchSchedule scheduleBatch(std::span<const double> costs, std::span<const bool> inLanes,
                            unsigned threads, std::int32_t lanes) {
  const std::size_t n = costs.size();
  double total = 0;
  for (double cost : costs)
    total += cost;
  const unsigned workers = batchThreads(n, threads, total);
  BatchSchedule schedule{
      planUnits(costliestFirst(costs), inLanes, groupSize(n, workers, lanes)), {}, 0};
  const std::size_t units = schedule.plan.units.size();
  schedule.order.resize(units);
  std::iota(schedule.order.begin(), schedule.order.end(), std::size_t{0});
  schedule.threads = static_cast<unsigned>(std::min<std::size_t>(workers, units));
  return schedule;
}

BatchPlan planBatch(std::span<const SphereSize> sizes, std::int32_t groupSize) {
  const std::unique_ptr<bool[]> inLanes(new bool[sizes.size()]);
  for (std::size_t i = 0; i < sizes.size(); ++i)
    inLanes[i] = runsInLanes(sizes[i]);
  return planUnits(costliestFirst(sizes), {inLanes.get(), sizes.size()}, groupSize);
}

}  // namespace scattering
