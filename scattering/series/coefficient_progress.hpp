// The progress of a series whose coefficients other threads read while it runs: the series
// publishes how many terms of a_n, b_n its arrays hold, every kTermsPerPublication terms, and the
// readers wait for the terms they need. Either side may abandon the work: the series then ends at
// its next publication (by SeriesAbandoned, which its caller catches), and the readers at their
// next wait.
#pragma once

#include <atomic>
#include <cstdint>

namespace scattering {

inline constexpr std::int32_t kTermsPerPublication = 256;

// Thrown by the series at a publication once the work was abandoned.
struct SeriesAbandoned {};

struct CoefficientProgress {
  std::atomic<std::int32_t> written{0};  // a_n, b_n of n = 1 .. written are in the arrays
  std::atomic<bool> abandoned{false};

  // The series has written terms 1 .. k; throws SeriesAbandoned when the work was abandoned.
  void publish(std::int32_t k) {
    if (abandoned.load(std::memory_order_relaxed)) throw SeriesAbandoned{};
    written.store(k, std::memory_order_release);
  }
};

}  // namespace scattering
