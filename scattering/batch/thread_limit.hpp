// The most threads a batch may be asked for: a bound that keeps a mistyped count from starting
// tens of thousands of threads, each with its stack and working storage.
#pragma once

namespace scattering {

// callvorel::maxThreadCount(): the larger of kMinThreadLimit and kThreadsPerProcessor times the
// processors in the process's affinity mask.
unsigned maxBatchThreads();

// Throws std::invalid_argument, with the count and the bound, for threads > maxBatchThreads();
// threads = 0 (every processor) always passes.
void checkThreadCount(unsigned threads);

}  // namespace scattering
