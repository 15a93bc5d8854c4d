// A stop request honoured inside the series of one sphere, so that a single call for a huge
// sphere can be stopped as a batch can. The request is the calling thread's, set for the duration
// of a call by ScopedSphereStop; the series asks it at term kTermsPerStopPoint, and then every
// kTermsPerStopPoint terms at most every kStopPollMilliseconds, as a batch asks its own. Asking
// never changes what the series computes.
#pragma once

#include <cstdint>

#include "callvorel/stop.hpp"

namespace scattering {

inline constexpr std::int32_t kTermsPerStopPoint = 64;

// How often the calling thread asks its stop request, in a single sphere and while a batch runs.
inline constexpr int kStopPollMilliseconds = 20;

// The stop request of the calling thread's single-sphere call (null: none).
inline constinit thread_local const callvorel::StopRequest* sphereStopRequest = nullptr;

// Sets the calling thread's stop request (an empty one sets none) and puts the previous one back
// at its end.
class ScopedSphereStop {
 public:
  explicit ScopedSphereStop(const callvorel::StopRequest& stop);
  ~ScopedSphereStop();
  ScopedSphereStop(const ScopedSphereStop&) = delete;
  ScopedSphereStop& operator=(const ScopedSphereStop&) = delete;

 private:
  const callvorel::StopRequest* previous_;
  std::int64_t previousPoll_;
};

// Asks the request when the poll interval has passed since it was last asked; throws
// callvorel::BatchStopped when it asks for a stop (what the request throws passes through).
void askSphereStop();

// At term k of a series: askSphereStop every kTermsPerStopPoint terms, where a request is set.
inline void sphereStopPoint(std::int32_t k) {
  if (k % kTermsPerStopPoint == 0 && sphereStopRequest != nullptr) askSphereStop();
}

}  // namespace scattering
