// A batch of spheres across threads. The spheres differ in cost by orders of magnitude (the
// series has about x terms), so they are handed out one at a time, the costliest first, from a
// shared counter: the threads finish together whatever the order of the input. Each thread has
// one working storage for all the spheres it takes, and each sphere's results go to its own
// place, so no result depends on which thread computed it.
#pragma once

#include <atomic>
#include <complex>
#include <cstddef>
#include <cstdint>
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
#include "scattering/sphere_computation.hpp"

namespace scattering {

// The threads for `spheres` spheres: `threads`, or every hardware thread for 0; at least 1 and
// at most one per sphere.
unsigned batchThreads(std::size_t spheres, unsigned threads);

// The sphere indices, costliest first (ties in index order): by the given costs, or by the work
// of the program's series and angles (sphere_cost.hpp).
std::vector<std::size_t> costliestFirst(std::span<const double> costs);
std::vector<std::size_t> costliestFirst(std::span<const SphereSize> sizes);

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

// Runs work(i, storage) for every index i of `order`, in that order, across one thread per
// storage (the calling thread the first), each thread with its own storage. When work throws, no
// thread takes a further index, and the first exception is rethrown once all threads have ended.
// Fewer threads run when the system refuses to start one.
template <class Storage, class Work>
void runInOrder(std::span<const std::size_t> order,
                const std::vector<std::unique_ptr<Storage>>& storages, Work work) {
  const std::size_t n = order.size();
  if (n == 0) return;
  std::atomic<std::size_t> next{0};
  FirstFailure failure;
  auto run = [&](Storage& storage) noexcept {
    const ScopedIeeeArithmetic arithmetic;
    try {
      while (!failure.happened()) {
        const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= n) return;
        work(order[k], storage);
      }
    } catch (...) {
      failure.record(std::current_exception());
    }
  };

  {
    std::vector<std::jthread> others;  // the threads beside the calling one
    others.reserve(storages.size() - 1);
    for (std::size_t t = 1; t < storages.size(); ++t) {
      try {
        others.emplace_back(run, std::ref(*storages[t]));
      } catch (const std::system_error&) {
        break;  // the threads started so far and this one share the work
      }
    }
    run(*storages[0]);
  }  // the other threads join here
  failure.rethrow();
}

// Computes every sphere (sizes within the limits) and hands each to store(i, storage, e) on the
// thread that computed it. The working storages are allocated before the first sphere. When store
// throws, no thread takes a further sphere, and the first exception is rethrown once all threads
// have ended. Runs on the calling thread and threads - 1 more (fewer when the system refuses to
// start one).
template <class Store>
void runBatch(std::span<const float> x, std::span<const std::complex<float>> m,
              std::span<const SphereSize> sizes, unsigned threads, Store store) {
  const std::size_t n = x.size();
  if (n == 0) return;
  const unsigned workers = batchThreads(n, threads);
  const std::vector<std::size_t> order = costliestFirst(sizes);
  std::vector<std::unique_ptr<CallStorage>> storages;
  storages.reserve(workers);
  for (unsigned t = 0; t < workers; ++t)
    storages.push_back(makeCallStorage());
  runInOrder(order, storages, [&](std::size_t i, CallStorage& storage) {
    const Efficiencies e = computeSphere(x[i], toComplex32(indexOf(m, i)), sizes[i], storage);
    store(i, static_cast<const CallStorage&>(storage), e);
  });
}

}  // namespace scattering
