// Independent work over a run of items cut into pieces of consecutive items, the pieces taken by
// the batch threads (worker_pool.hpp): for the per-sphere work before a batch, such as its
// checks, which would otherwise run on the calling thread alone while the pool waits.
#pragma once

#include <cstddef>
#include <memory>
#include <numeric>
#include <vector>

#include "scattering/batch/worker_pool.hpp"

namespace scattering {

// The storage of work that needs none.
struct NoStorage {};
inline std::unique_ptr<NoStorage> makeNoStorage() {
  return std::make_unique<NoStorage>();
}

// The number of pieces of `piece` items that hold `items` items (the last may hold fewer).
inline std::size_t pieceCount(std::size_t items, std::size_t piece) {
  return items / piece + (items % piece != 0 ? 1 : 0);
}

// Calls work(begin, end) for the pieces [begin, end) of `piece` consecutive items of 0 .. items-1
// (the last piece shorter), on the calling thread and up to threads - 1 pool threads. Which thread
// takes which piece is left to the threads: work must write only what its piece owns. An
// exception from work stops the run and is rethrown as runBatchWork rethrows it.
template <class Work>
void forEachPiece(std::size_t items, std::size_t piece, unsigned threads, const Work& work) {
  std::vector<std::size_t> order(pieceCount(items, piece));
  std::iota(order.begin(), order.end(), std::size_t{0});
  runBatchOf<NoStorage, makeNoStorage>(order, threads, {}, [&](std::size_t k, NoStorage&) {
    const std::size_t begin = k * piece;
    work(begin, begin + piece < items ? begin + piece : items);
  });
}

}  // namespace scattering
