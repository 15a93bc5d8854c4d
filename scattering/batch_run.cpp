/*
 * Settles how many threads a batch is worth and the order its spheres are taken in, sizes being
 * turned into costs first and then sorted as costs.
 */
#include "scattering/batch_run.hpp"

#include <algorithm>
#include <numeric>

#include "scattering/processor_set.hpp"

namespace scattering {

unsigned batchThreads(std::size_t spheres, unsigned threads, double totalCost) {
  std::size_t t = threads;
  if (t == 0) {
    t = availableProcessors();
    // The cost is finite and positive, so the quotient converts to size_t after the comparison.
    const double worth = totalCost / kMinCostPerThread;
    // With 8 processors, a total cost of 5.0e5 is worth 2.5 and gives 2 threads; 1.0e5 is worth
    // 0.5, which would truncate to 0, hence the 1.
    if (worth < static_cast<double>(t)) t = worth < 1.0 ? 1 : static_cast<std::size_t>(worth);
  }
  t = std::min(t, spheres);
  // Zero spheres bring the minimum to 0, yet the result stays at least 1.
  return t == 0 ? 1 : static_cast<unsigned>(t);
}

std::vector<std::size_t> costliestFirst(std::span<const double> costs) {
  std::vector<std::size_t> order(costs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Costs {3, 7, 7} give {1, 2, 0}; a NaN cost would break the strict ordering the sort requires.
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

}  // namespace scattering
