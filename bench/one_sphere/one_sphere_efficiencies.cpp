// One sphere's efficiencies as a program of its own, built by bench/compare_commit.py (--x) against
// the library of each tree it compares: scatter64 for x, m = 1.5 + 0.01i with no angles (with NANG,
// at the grid's angleCount(NANG) angles), on the calling thread.
//
//   one_sphere_efficiencies ROUNDS X [NANG]
//
// prints one line per round: the milliseconds of the call and a hash of the efficiencies' bits
// (with NANG, and of S11's).
#include <callvorel/scatter64.hpp>

#include <chrono>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

// The call on the calling thread: with the thread-count argument where the library has one (older
// trees, which have none, compute one sphere on the calling thread anyway).
template <class Angles>
callvorel::Scattering64 scatterOnOneThread(double x, const Angles& angles) {
  const std::complex<double> m{1.5, 0.01};
  if constexpr (requires { callvorel::scatter64(x, m, angles, false, 1); })
    return callvorel::scatter64(x, m, angles, false, 1);
  else
    return callvorel::scatter64(x, m, angles, false);
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: one_sphere_efficiencies ROUNDS X [NANG]\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const double x = std::strtod(argv[2], nullptr);
  const callvorel::AngleSet angles = argc == 4
                                         ? callvorel::angleGrid(std::atoi(argv[3]))
                                         : callvorel::anglesInDegrees(std::span<const double>{});
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const callvorel::Scattering64 s = scatterOnOneThread(x, angles);
    const auto end = std::chrono::steady_clock::now();
    // FNV-1a over the bits of the efficiencies.
    std::uint64_t h = 1469598103934665603ull;
    std::vector<double> values = {s.qext, s.qsca, s.qabs, s.qbk, s.g};
    values.insert(values.end(), s.s11.begin(), s.s11.end());
    for (const double v : values) {
      unsigned char bytes[sizeof v];
      std::memcpy(bytes, &v, sizeof v);
      for (const unsigned char b : bytes)
        h = (h ^ b) * 1099511628211ull;
    }
    std::printf("%.4f %016llx\n", std::chrono::duration<double, std::milli>(end - start).count(),
                static_cast<unsigned long long>(h));
  }
  return 0;
}
