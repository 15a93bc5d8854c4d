#include "scattering/batch_run.hpp"

#include <algorithm>
#include <numeric>

#include "scattering/sphere_cost.hpp"

namespace scattering {

unsigned batchThreads(std::size_t spheres, unsigned threads) {
  unsigned t = threads != 0 ? threads : std::thread::hardware_concurrency();
  if (t == 0) t = 1;
  if (spheres < t) t = static_cast<unsigned>(spheres);
  return t == 0 ? 1 : t;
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

}  // namespace scattering
