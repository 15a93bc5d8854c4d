/*
 * Bounds the thread count of a batch by the processors available to the process, with a fixed
 * floor for small machines, and refuses a larger request with a message that shows how the bound
 * came about.
 */
#include "scattering/batch/thread_limit.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "callvorel/limits.hpp"
#include "scattering/batch/processor_set.hpp"

namespace scattering {

unsigned maxBatchThreads() {
  // The processor count is at most the kernel's CPU_SETSIZE-like bounds, far below the product's
  // overflow.
  return std::max(callvorel::kMinThreadLimit,
                  callvorel::kThreadsPerProcessor * availableProcessors());
}

void checkThreadCount(unsigned threads) {
  // Held in a variable so that the test and the message use the same bound.
  const unsigned most = maxBatchThreads();
  if (threads <= most) return;
  throw std::invalid_argument(
      "threads = " + std::to_string(threads) + ": at most " + std::to_string(most) +
      " threads are started (" + std::to_string(callvorel::kThreadsPerProcessor) +
      " for each of the " + std::to_string(availableProcessors()) +
      " processors this process may run on, and never fewer than " +
      std::to_string(callvorel::kMinThreadLimit) + "); give 0 for one thread per processor");
}

}  // namespace scattering
