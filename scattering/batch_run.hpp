// A batch of spheres on the batch runtime. The spheres differ in cost by orders of magnitude (the
// series has about x terms), so they are handed out one at a time, the costliest first, from a
// shared counter: the threads finish together whatever the order of the input. Each thread has
// one working storage for all the spheres it takes, and each sphere's results go to its own
// place, so no result depends on which thread computed it.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "callvorel/vorel.hpp"
#include "scattering/call_storage.hpp"
#include "scattering/library_limits.hpp"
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
// calling thread alone); at least 1 and at most one per sphere.
unsigned batchThreads(std::size_t spheres, unsigned threads, double totalCost);

// The sphere indices, costliest first (ties in index order): by the given costs, or by the work
// of the program's series and angles (sphere_cost.hpp).
std::vector<std::size_t> costliestFirst(std::span<const double> costs);
std::vector<std::size_t> costliestFirst(std::span<const SphereSize> sizes);

// Computes every sphere (sizes within the limits) and hands each to store(i, storage, e) on the
// thread that computed it. When store throws, or `stop` asks for a stop, no thread takes a
// further sphere, and the first exception (or callvorel::BatchStopped) is thrown once the spheres
// under way have ended; see runBatchWork.
template <class Store>
void runBatch(std::span<const float> x, std::span<const std::complex<float>> m,
              std::span<const SphereSize> sizes, unsigned threads,
              const callvorel::StopRequest& stop, Store store) {
  const std::size_t n = x.size();
  if (n == 0) return;
  double total = 0;
  for (const SphereSize& size : sizes)
    total += sphereCost(size);
  const std::vector<std::size_t> order = costliestFirst(sizes);
  const auto work = [&](std::size_t i, CallStorage& storage) {
    const Efficiencies e = computeSphere(x[i], toComplex32(indexOf(m, i)), sizes[i], storage);
    store(i, static_cast<const CallStorage&>(storage), e);
  };
  runBatchOf<CallStorage, makeCallStorage>(order, batchThreads(n, threads, total), stop, work);
}

}  // namespace scattering
