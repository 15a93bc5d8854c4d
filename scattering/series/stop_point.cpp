#include "scattering/series/stop_point.hpp"

#include <chrono>

#include "callvorel/stop.hpp"

namespace scattering {
namespace {

using Clock = std::chrono::steady_clock;

// When the calling thread's request was last asked (steady-clock ticks).
constinit thread_local std::int64_t lastPoll = 0;

std::int64_t now() {
  return Clock::now().time_since_epoch().count();
}

std::int64_t pollInterval() {
  return std::chrono::duration_cast<Clock::duration>(
             std::chrono::milliseconds(kStopPollMilliseconds))
      .count();
}

}  // namespace

ScopedSphereStop::ScopedSphereStop(const callvorel::StopRequest& stop)
    : previous_(sphereStopRequest), previousPoll_(lastPoll) {
  sphereStopRequest = stop ? &stop : nullptr;
  lastPoll = now() - pollInterval();  // asked at the first stop point, then every interval
}

ScopedSphereStop::~ScopedSphereStop() {
  sphereStopRequest = previous_;
  lastPoll = previousPoll_;
}

void askSphereStop() {
  const std::int64_t t = now();
  if (t - lastPoll < pollInterval()) return;
  lastPoll = t;
  if ((*sphereStopRequest)())
    throw callvorel::BatchStopped("the computation of the sphere was stopped on request");
}

}  // namespace scattering
