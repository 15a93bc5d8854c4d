#include "scattering/batch_run.hpp"

#include <algorithm>
#include <numeric>

#include "scattering/processor_set.hpp"

namespace scattering {

std::int64_t sphereCost(const SphereSize& size) {
  const std::int64_t terms = size.length.N;
  return static_cast<std::int64_t>(size.length.NSTART) + terms * (size.nang + 16);
}

unsigned batchThreads(std::size_t spheres, unsigned threads, std::int64_t totalCost) {
  std::size_t t = threads;
  if (t == 0) {
    t = availableProcessors();
    t = std::min<std::size_t>(
        t, static_cast<std::size_t>(std::max<std::int64_t>(totalCost / kMinCostPerThread, 1)));
  }
  t = std::min(t, spheres);
  return t == 0 ? 1 : static_cast<unsigned>(t);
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
