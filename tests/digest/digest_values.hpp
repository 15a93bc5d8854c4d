// The pieces every part of bit_digest shares: a generator of fixed inputs that gives the same
// stream on every platform and standard library, and the feeding of result values into a digest
// (noting any NaN among them).
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "digest/sha256.hpp"

namespace digest {

// splitmix64: the same stream on every platform.
struct Generator {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1), 53 bits.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  double logUniform(double lo, double hi) {
    return std::exp(std::log(lo) + uniform() * (std::log(hi) - std::log(lo)));
  }
};

// Set when any value fed to a digest is NaN: the fixed batches hold only numbers.
inline bool anyNan = false;

template <class T>
void addValues(Sha256& sha, const T* p, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(p[i])) anyNan = true;
    } else {
      if (std::isnan(p[i].real()) || std::isnan(p[i].imag())) anyNan = true;
    }
  }
  sha.add(p, count * sizeof(T));
}

template <class T>
void addVector(Sha256& sha, const std::vector<T>& v) {
  addValues(sha, v.data(), v.size());
}

}  // namespace digest
