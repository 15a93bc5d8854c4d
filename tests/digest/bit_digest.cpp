// bit_digest: the SHA-256 of every result bit of a fixed batch of 10^4 spheres, in binary32 at the
// program's grid and in binary64 at the grid and at random angles, through the batch functions
// (sphere lanes and threads) and, for the first spheres, through the one-sphere functions (the
// scalar series). The inputs come from a fixed seed and a generator of this file's own, so that
// they are the same on every standard library; they span small to large spheres, indices below
// and above 1, and lossless, weakly and strongly absorbing spheres, none of which gives a NaN.
//
//   bit_digest --threads T [--expect FILE]
//
// Prints one line "<part> <digest>" per part. With --expect, compares them with FILE's lines and
// exits 1 when any differs (or any result is NaN), so that a change of the code that moves one
// bit of one result anywhere fails.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "callvorel/vorel.hpp"
#include "digest/sha256.hpp"

namespace {

constexpr std::size_t kSpheres = 10'000;
constexpr std::size_t kSingleSpheres = 300;  // also computed one by one
constexpr int kGridNang = 10;                // 19 angles from 0 to 180 degrees
constexpr std::size_t kRandomAngles = 17;
constexpr std::uint64_t kSeed = 0x5eed'2027'0103'1119ULL;
constexpr double kSmallestX = 0.05, kLargestX = 2000;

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

struct Inputs {
  std::vector<double> x;
  std::vector<std::complex<double>> m;
  std::vector<double> theta;
};

Inputs makeInputs() {
  Generator gen{kSeed};
  Inputs in;
  for (std::size_t i = 0; i < kSpheres; ++i) {
    in.x.push_back(gen.logUniform(kSmallestX, kLargestX));
    const double n = 0.75 + 2.25 * gen.uniform();
    const double kind = gen.uniform();
    const double k = kind < 0.25  ? 0.0
                     : kind < 0.6 ? gen.logUniform(1e-8, 1e-3)
                                  : gen.logUniform(1e-3, 3.0);
    in.m.emplace_back(n, k);
  }
  for (std::size_t j = 0; j < kRandomAngles; ++j)
    in.theta.push_back(180 * gen.uniform());
  return in;
}

bool anyNan = false;

template <class T>
void addValues(digest::Sha256& sha, const T* p, std::size_t count) {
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
void addVector(digest::Sha256& sha, const std::vector<T>& v) {
  addValues(sha, v.data(), v.size());
}

std::string binary32Batch(const Inputs& in, unsigned threads) {
  const std::size_t n = kSpheres, a = static_cast<std::size_t>(callvorel::angleCount(kGridNang));
  std::vector<float> x(n);
  std::vector<std::complex<float>> m(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = static_cast<float>(in.x[i]);
    m[i] = {static_cast<float>(in.m[i].real()), static_cast<float>(in.m[i].imag())};
  }
  std::vector<float> qext(n), qsca(n), qabs(n), qbk(n), g(n), s11(n * a), s12(n * a), s33(n * a),
      s34(n * a), pol(n * a);
  std::vector<std::complex<float>> s1(n * a), s2(n * a);
  callvorel::BatchOutput out{qext.data(), qsca.data(), qabs.data(), qbk.data(),
                             g.data(),    s1.data(),   s2.data(),   s11.data(),
                             s12.data(),  s33.data(),  s34.data(),  pol.data()};
  callvorel::scatterManyInto(x, m, kGridNang, out, threads);
  digest::Sha256 sha;
  for (const auto* v : {&qext, &qsca, &qabs, &qbk, &g, &s11, &s12, &s33, &s34, &pol})
    addVector(sha, *v);
  addVector(sha, s1);
  addVector(sha, s2);
  return sha.hex();
}

std::string binary32Single(const Inputs& in) {
  digest::Sha256 sha;
  for (std::size_t i = 0; i < kSingleSpheres; ++i) {
    const callvorel::Scattering s = callvorel::scatter(
        static_cast<float>(in.x[i]),
        {static_cast<float>(in.m[i].real()), static_cast<float>(in.m[i].imag())}, kGridNang);
    for (float q : {s.qext, s.qsca, s.qabs, s.qbk, s.g})
      addValues(sha, &q, 1);
    for (const auto* v : {&s.s11, &s.s12, &s.s33, &s.s34, &s.pol})
      addVector(sha, *v);
    addVector(sha, s.s1);
    addVector(sha, s.s2);
  }
  return sha.hex();
}

std::string binary64Batch(const Inputs& in, const callvorel::AngleSet& angles, unsigned threads) {
  const std::size_t n = kSpheres, a = angles.theta.size();
  std::vector<double> qext(n), qsca(n), qabs(n), qbk(n), g(n), qpr(n), s11(n * a), s12(n * a),
      s33(n * a), s34(n * a), pol(n * a);
  std::vector<std::complex<double>> s1(n * a), s2(n * a);
  callvorel::BatchOutput64 out{qext.data(), qsca.data(), qabs.data(), qbk.data(), g.data(),
                               qpr.data(),  s1.data(),   s2.data(),   s11.data(), s12.data(),
                               s33.data(),  s34.data(),  pol.data()};
  callvorel::scatterMany64Into(in.x, in.m, angles, out, threads);
  digest::Sha256 sha;
  for (const auto* v : {&qext, &qsca, &qabs, &qbk, &g, &qpr, &s11, &s12, &s33, &s34, &pol})
    addVector(sha, *v);
  addVector(sha, s1);
  addVector(sha, s2);
  return sha.hex();
}

std::string binary64Single(const Inputs& in, const callvorel::AngleSet& angles) {
  digest::Sha256 sha;
  for (std::size_t i = 0; i < kSingleSpheres; ++i) {
    const callvorel::Scattering64 s = callvorel::scatter64(in.x[i], in.m[i], angles);
    for (double q : {s.qext, s.qsca, s.qabs, s.qbk, s.g, s.qpr})
      addValues(sha, &q, 1);
    for (const auto* v : {&s.s11, &s.s12, &s.s33, &s.s34, &s.pol})
      addVector(sha, *v);
    addVector(sha, s.s1);
    addVector(sha, s.s2);
    const callvorel::Coefficients64 c = callvorel::coefficients64(in.x[i], in.m[i]);
    addVector(sha, c.a);
    addVector(sha, c.b);
  }
  return sha.hex();
}

std::map<std::string, std::string> readExpected(const char* file) {
  std::map<std::string, std::string> expected;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string part, hex;
    if (line.empty() || line[0] == '#' || !(words >> part >> hex)) continue;
    expected[part] = hex;
  }
  return expected;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 1;
  const char* expectFile = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--threads") == 0) threads = std::stoul(argv[i + 1]);
    if (std::strcmp(argv[i], "--expect") == 0) expectFile = argv[i + 1];
  }
  const Inputs in = makeInputs();
  const callvorel::AngleSet grid = callvorel::angleGrid(kGridNang);
  const callvorel::AngleSet random = callvorel::anglesInDegrees(in.theta);
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"binary32-batch-grid", binary32Batch(in, threads)},
      {"binary32-single-grid", binary32Single(in)},
      {"binary64-batch-grid", binary64Batch(in, grid, threads)},
      {"binary64-batch-random", binary64Batch(in, random, threads)},
      {"binary64-single-grid", binary64Single(in, grid)},
      {"binary64-single-random", binary64Single(in, random)},
  };
  int status = 0;
  const auto expected =
      expectFile ? readExpected(expectFile) : std::map<std::string, std::string>{};
  for (const auto& [part, hex] : parts) {
    std::cout << part << ' ' << hex;
    if (expectFile) {
      const auto it = expected.find(part);
      if (it == expected.end() || it->second != hex) {
        std::cout << "  DIFFERS from " << (it == expected.end() ? "(none)" : it->second);
        status = 1;
      }
    }
    std::cout << '\n';
  }
  if (anyNan) {
    std::cout << "a result is NaN: the batch no longer holds only numbers\n";
    status = 1;
  }
  return status;
}
