// bit_digest: the SHA-256 of every result bit of a fixed batch of 10^4 spheres, in binary32 at the
// program's grid and in binary64 at the grid and at random angles, through the batch functions
// (sphere lanes and threads) and, for the first spheres, through the one-sphere functions (the
// scalar series). The inputs come from a fixed seed and a generator of this file's own, so that
// they are the same on every standard library; they span small to large spheres, indices below
// and above 1, and lossless, weakly and strongly absorbing spheres, none of which gives a NaN.
// The layered parts (layered_digest.hpp) do the same for spheres of 1, 2 and 3 layers.
//
//   bit_digest --threads T [--expect FILE]...
//
// Prints one line "<part> <digest>" per part. With --expect (as often as there are files: the
// homogeneous parts and the layered parts are stored apart), compares them with the files' lines
// and exits 1 when any differs or is in none of them (or any result is NaN), so that a change of
// the code that moves one bit of one result anywhere fails.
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
#include "digest/digest_values.hpp"
#include "digest/layered_digest.hpp"
#include "digest/result_digest.hpp"
#include "digest/sha256.hpp"

namespace {

using digest::addValues;
using digest::addVector;

constexpr std::size_t kSpheres = 10'000;
constexpr std::size_t kSingleSpheres = 300;  // also computed one by one
constexpr int kGridNang = 10;                // 19 angles from 0 to 180 degrees
constexpr std::size_t kRandomAngles = 17;
constexpr std::uint64_t kSeed = 0x5eed'2027'0103'1119ULL;
constexpr double kSmallestX = 0.05, kLargestX = 2000;

struct Inputs {
  std::vector<double> x;
  std::vector<std::complex<double>> m;
  std::vector<double> theta;
};

Inputs makeInputs() {
  digest::Generator gen{kSeed};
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
  digest::Batch64Results results(kSpheres, angles.theta.size());
  callvorel::scatterMany64Into(in.x, in.m, angles, results.output(), threads);
  return results.hex();
}

std::string binary64Single(const Inputs& in, const callvorel::AngleSet& angles) {
  digest::Sha256 sha;
  for (std::size_t i = 0; i < kSingleSpheres; ++i) {
    digest::addScattering64(sha, callvorel::scatter64(in.x[i], in.m[i], angles));
    digest::addCoefficients64(sha, callvorel::coefficients64(in.x[i], in.m[i]));
  }
  return sha.hex();
}

void readExpected(const char* file, std::map<std::string, std::string>& expected) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string part, hex;
    if (line.empty() || line[0] == '#' || !(words >> part >> hex)) continue;
    expected[part] = hex;
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 1;
  bool expecting = false;
  std::map<std::string, std::string> expected;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--threads") == 0) threads = std::stoul(argv[i + 1]);
    if (std::strcmp(argv[i], "--expect") == 0) {
      readExpected(argv[i + 1], expected);
      expecting = true;
    }
  }
  const Inputs in = makeInputs();
  const callvorel::AngleSet grid = callvorel::angleGrid(kGridNang);
  const callvorel::AngleSet random = callvorel::anglesInDegrees(in.theta);
  std::vector<std::pair<std::string, std::string>> parts = {
      {"binary32-batch-grid", binary32Batch(in, threads)},
      {"binary32-single-grid", binary32Single(in)},
      {"binary64-batch-grid", binary64Batch(in, grid, threads)},
      {"binary64-batch-random", binary64Batch(in, random, threads)},
      {"binary64-single-grid", binary64Single(in, grid)},
      {"binary64-single-random", binary64Single(in, random)},
  };
  for (auto& part : digest::layeredParts(threads))
    parts.push_back(std::move(part));
  int status = 0;
  for (const auto& [part, hex] : parts) {
    std::cout << part << ' ' << hex;
    if (expecting) {
      const auto it = expected.find(part);
      if (it == expected.end() || it->second != hex) {
        std::cout << "  DIFFERS from " << (it == expected.end() ? "(none)" : it->second);
        status = 1;
      }
    }
    std::cout << '\n';
  }
  if (digest::anyNan) {
    std::cout << "a result is NaN: the batch no longer holds only numbers\n";
    status = 1;
  }
  return status;
}
