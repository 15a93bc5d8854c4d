// A batch of spheres across threads. The spheres differ in cost by orders of magnitude (the
// series has about x terms), so they are handed out one at a time, the costliest first, from a
// shared counter: the threads finish together whatever the order of the input. Each thread has
// one working storage for all the spheres it takes, and each sphere's results go to its own
// place, so no result depends on which thread computed it.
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
#include "scattering/sphere_computation.hpp"

namespace scattering {

// The threads for `spheres` spheres: `threads`, or every hardware thread for 0; at least 1 and
// at most one per sphere.
unsigned batchThreads(std::size_t spheres, unsigned threads);

// The sphere indices, costliest first (ties in index order).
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

  std::atomic<std::size_t> next{0};
  FirstFailure failure;
  auto work = [&](CallStorage& storage) noexcept {
    const ScopedIeeeArithmetic arithmetic;
    try {
      while (!failure.happened()) {
        const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= n) return;
        const std::size_t i = order[k];
        const Efficiencies e = computeSphere(x[i], toComplex32(indexOf(m, i)), sizes[i], storage);
        store(i, static_cast<const CallStorage&>(storage), e);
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
