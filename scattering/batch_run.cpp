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

std::vector<std::size_t> costliestFirst(std::span<const SphereSize> sizes) {
  std::vector<std::size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return sphereCost(sizes[a]) > sphereCost(sizes[b]);
  });
  return order;
}

}  // namespace scattering
