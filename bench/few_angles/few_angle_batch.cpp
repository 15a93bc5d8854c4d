// The few-angle batch as a program of its own, built by bench/compare_commit.py against the
// library of each tree it compares: 20000 spheres with x log-spaced from 0.1 to 1000 and m from
// (1.33, 1e-4) to (1.6, 1e-3), scatterManyInto on one thread at NANG angles into arrays of every
// result; with 64, the same spheres in binary64 by scatterMany64Into at the grid of NANG.
//
//   few_angle_batch ROUNDS NANG [64]
//
// prints one line per round: the milliseconds of the call and a hash of every output bit.
#include "few_angle_batch.hpp"

#include <chrono>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// FNV-1a over the bytes of a vector.
template <class T>
void mix(std::uint64_t& h, const std::vector<T>& v) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(v.data());
  for (std::size_t i = 0; i < v.size() * sizeof(T); ++i)
    h = (h ^ bytes[i]) * 1099511628211ull;
}

// Runs `call` ROUNDS times, each line the milliseconds of the call and the hash of every result.
template <class Output, class Real>
void timeRounds(int rounds, const std::function<void()>& call,
                const few_angles::Results<Output, Real>& r) {
  for (int k = 0; k < rounds; ++k) {
    const auto start = std::chrono::steady_clock::now();
    call();
    const auto end = std::chrono::steady_clock::now();
    std::uint64_t h = 1469598103934665603ull;
    mix(h, r.q);
    mix(h, r.table);
    mix(h, r.amplitudes);
    std::printf("%.3f %016llx\n", std::chrono::duration<double, std::milli>(end - start).count(),
                static_cast<unsigned long long>(h));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool binary64 = argc == 4 && std::strcmp(argv[3], "64") == 0;
  if (argc != 3 && !binary64) {
    std::fprintf(stderr, "usage: few_angle_batch ROUNDS NANG [64]\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const int nang = std::atoi(argv[2]);
  const few_angles::Spheres s = few_angles::spheres();
  const std::size_t n = s.x.size();
  if (binary64) {
    const std::vector<double> x(s.x.begin(), s.x.end());
    const std::vector<std::complex<double>> m(s.m.begin(), s.m.end());
    const callvorel::AngleSet angles = callvorel::angleGrid(nang);
    const few_angles::Results<callvorel::BatchOutput64, double> r(n, angles.theta.size());
    timeRounds(
        rounds, [&] { callvorel::scatterMany64Into(x, m, angles, r.out, 1); }, r);
    return 0;
  }
  const few_angles::Results<callvorel::BatchOutput, float> r(
      n, static_cast<std::size_t>(callvorel::angleCount(nang)));
  timeRounds(
      rounds, [&] { callvorel::scatterManyInto(s.x, s.m, nang, r.out, 1); }, r);
  return 0;
}
