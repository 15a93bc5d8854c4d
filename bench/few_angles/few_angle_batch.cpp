// The few-angle batch as a program of its own, built by bench/compare_commit.py against the
// library of each tree it compares: 20000 spheres with x log-spaced from 0.1 to 1000 and m from
// (1.33, 1e-4) to (1.6, 1e-3), scatterManyInto on one thread at NANG angles into arrays of every
// result. With 64, the binary64 batch of ordinary spheres (neither small nor of an index near 1):
// x log-spaced from 1 to 1000, the same m, scatterMany64Into at the grid of NANG angles.
//
//   few_angle_batch ROUNDS NANG [64]
//
// prints one line per round: the milliseconds of the call and a hash of every output bit.
#include <callvorel/scatter64.hpp>
#include <callvorel/vorel.hpp>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

constexpr int kSpheres = 20000;

// FNV-1a over the bytes of a vector.
template <class T>
void mix(std::uint64_t& h, const std::vector<T>& v) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(v.data());
  for (std::size_t i = 0; i < v.size() * sizeof(T); ++i)
    h = (h ^ bytes[i]) * 1099511628211ull;
}

// The batch in the precision Real (float: the program's, double: binary64), `rounds` times.
template <class Real>
void run(int rounds, int nang) {
  std::vector<Real> x;
  std::vector<std::complex<Real>> m;
  for (int i = 0; i < kSpheres; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(kSpheres - 1);
    // Binary64 from x = 1: below it a sphere takes the difference forms and leaves the lanes.
    x.push_back(static_cast<Real>(sizeof(Real) == sizeof(float) ? 0.1 * std::pow(1e4, t)
                                                                : std::pow(1e3, t)));
    m.push_back({static_cast<Real>(1.33 + 0.27 * t), static_cast<Real>(1e-4 + 9e-4 * t)});
  }
  const callvorel::AngleSet angles = callvorel::angleGrid(nang);
  const std::size_t n = kSpheres, A = static_cast<std::size_t>(callvorel::angleCount(nang));
  std::vector<Real> q(5 * n), table(5 * n * A);
  std::vector<std::complex<Real>> amplitudes(2 * n * A);
  std::conditional_t<sizeof(Real) == sizeof(float), callvorel::BatchOutput,
                     callvorel::BatchOutput64>
      out;
  out.qext = q.data();
  out.qsca = q.data() + n;
  out.qabs = q.data() + 2 * n;
  out.qbk = q.data() + 3 * n;
  out.g = q.data() + 4 * n;
  out.s1 = amplitudes.data();
  out.s2 = amplitudes.data() + n * A;
  out.s11 = table.data();
  out.s12 = table.data() + n * A;
  out.s33 = table.data() + 2 * n * A;
  out.s34 = table.data() + 3 * n * A;
  out.pol = table.data() + 4 * n * A;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    if constexpr (sizeof(Real) == sizeof(float)) {
      callvorel::scatterManyInto(x, m, nang, out, 1);
    } else {
      callvorel::scatterMany64Into(x, m, angles, out, 1);
    }
    const auto end = std::chrono::steady_clock::now();
    std::uint64_t h = 1469598103934665603ull;
    mix(h, q);
    mix(h, table);
    mix(h, amplitudes);
    std::printf("%.3f %016llx\n", std::chrono::duration<double, std::milli>(end - start).count(),
                static_cast<unsigned long long>(h));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "64") == 0)) {
    std::fprintf(stderr, "usage: few_angle_batch ROUNDS NANG [64]\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const int nang = std::atoi(argv[2]);
  if (argc == 4) {
    run<double>(rounds, nang);
  } else {
    run<float>(rounds, nang);
  }
  return 0;
}
