// The batch runtime: items of independent work taken one at a time, in a given order, by the
// calling thread and the threads of a pool that persists from one batch to the next. Each thread
// keeps its working storage between batches, one of each kind asked for, so a batch allocates
// nothing per thread once the pool has run one of its size. One batch uses the pool at a time; a
// batch that finds it in use runs on its calling thread alone.
//
// The runtime knows nothing of what an item is: it calls a function with the item's index and
// the thread's storage of the kind the batch names. Which thread takes which item is left to the
// threads, so a result must depend only on its item.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <span>

#include "callvorel/stop.hpp"
#include "scattering/series/stop_point.hpp"  // kStopPollMilliseconds

namespace scattering {

// A kind of per-thread working storage: how to make one (may throw std::bad_alloc) and how to
// free it. A kind is known by the address of its StorageKind.
struct StorageKind {
  void* (*make)();
  void (*destroy)(void*) noexcept;
};

// The StorageKind of T, made by Make.
template <class T, std::unique_ptr<T> (*Make)()>
inline constexpr StorageKind kStorageKindOf{
    []() -> void* { return Make().release(); },
    [](void* storage) noexcept { delete static_cast<T*>(storage); }};

// The work of a batch.
struct BatchWork {
  std::span<const std::size_t> order;  // the items in the order they are taken
  const StorageKind* storage;          // the storage each thread hands to run
  // Computes `item` in `storage`; an exception stops the batch (see runBatchWork).
  void (*run)(const void* context, std::size_t item, void* storage);
  const void* context;
  // The spheres of `item`, for the count that BatchStopped gives; null: one sphere per item.
  std::size_t (*spheres)(const void* context, std::size_t item) = nullptr;
};

// Runs every item of `work` on the calling thread and up to threads - 1 threads of the pool (fewer
// when the system refuses to start one, or when another batch holds the pool). The calling thread
// asks `stop` (when set) once before any item starts, then between its items and while it waits
// for the others, at most every kStopPollMilliseconds. Once an item throws or stop returns true, no
// thread takes a further item; the items under way finish. Then the first exception is rethrown, or
// callvorel::BatchStopped is thrown. Each pool thread runs in round-to-nearest with subnormals
// kept; the calling thread runs in it for the duration of the call.
void runBatchWork(const BatchWork& work, unsigned threads, const callvorel::StopRequest& stop);

// The threads of the pool now (for tests and measurements).
unsigned poolThreadCount();

// Ends the pool's threads and frees every thread's storage, once no batch holds the pool. The
// next batch starts a new pool.
void releasePool();

// runBatchOf's work with the spheres of each item: work.spheres(item).
template <class Work>
concept CountsSpheres = requires(const Work& work, std::size_t item) {
  { work.spheres(item) } -> std::convertible_to<std::size_t>;
};

// runBatchWork over a callable work(item, Storage&); with work.spheres(item) the spheres of an
// item (else one sphere per item).
template <class Storage, std::unique_ptr<Storage> (*Make)(), class Work>
void runBatchOf(std::span<const std::size_t> order, unsigned threads,
                const callvorel::StopRequest& stop, const Work& work) {
  BatchWork erased{order, &kStorageKindOf<Storage, Make>,
                   [](const void* context, std::size_t item, void* storage) {
                     (*static_cast<const Work*>(context))(item, *static_cast<Storage*>(storage));
                   },
                   &work};
  if constexpr (CountsSpheres<Work>)
    erased.spheres = [](const void* context, std::size_t item) -> std::size_t {
      return static_cast<const Work*>(context)->spheres(item);
    };
  runBatchWork(erased, threads, stop);
}

}  // namespace scattering
