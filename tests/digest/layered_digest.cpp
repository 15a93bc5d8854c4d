/*
 * Draws layered spheres from a fixed seed, computes them through the batch and the one-sphere
 * functions, and hashes the results into named digests. Every layer count gets its own inputs,
 * which are run at a fixed grid and at random angles. Generator state carries over from draw to
 * draw, so the order of the draws is part of what the digests pin down.
 */
#include "digest/layered_digest.hpp"

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "callvorel/layered.hpp"
#include "digest/digest_values.hpp"
#include "digest/result_digest.hpp"
#include "digest/sha256.hpp"

namespace digest {
namespace {

constexpr std::size_t kMostLayers = 3;
constexpr std::size_t kLayeredSpheres = 2'000;      // per layer count
// Must not exceed kLayeredSpheres, as the single runs read the first spheres of the same inputs.
constexpr std::size_t kLayeredSingleSpheres = 100;  // also computed one by one
constexpr int kGridNang = 10;                       // 19 angles from 0 to 180 degrees
constexpr std::size_t kRandomAngles = 13;
constexpr std::uint64_t kLayeredSeed = 0x1a7e'2027'0103'1345ULL;
constexpr double kSmallestX = 0.05, kLargestX = 1000;
// The inner layers' radii over the outer one lie in [kSmallestRatio, 1).
constexpr double kSmallestRatio = 0.05;

struct LayeredInputs {
  std::size_t layers;
  std::vector<double> x;                // sphere-major, core first
  std::vector<std::complex<double>> m;  // the same shape
  std::vector<double> theta;
};

std::complex<double> drawIndex(Generator& gen) {
  const double n = 0.75 + 2.25 * gen.uniform();
  // Picks the absorption class: 30% lossless, 30% weak, 40% strong. A lossless index uses two
  // draws and the others three, so changing a threshold shifts all later inputs too.
  const double kind = gen.uniform();
  const double k = kind < 0.3   ? 0.0
                   : kind < 0.6 ? gen.logUniform(1e-8, 1e-3)
                                : gen.logUniform(1e-3, 3.0);
  return {n, k};
}

LayeredInputs makeLayeredInputs(std::size_t layers) {
  // Offsetting the seed gives each layer count a different stream, independent of which counts ran
  // before.
  Generator gen{kLayeredSeed + layers};
  LayeredInputs in{layers, {}, {}, {}};
  for (std::size_t i = 0; i < kLayeredSpheres; ++i) {
    const double outer = gen.logUniform(kSmallestX, kLargestX);
    std::vector<double> ratios(layers, 1.0);
    for (std::size_t l = 0; l + 1 < layers; ++l)
      ratios[l] = kSmallestRatio + (1 - kSmallestRatio) * gen.uniform();
    // The draws stay below 1, so the untouched 1.0 sorts last and remains the outer layer. With
    // three layers, draws 0.6 and 0.2 give ratios 0.62 and 0.24; sorted and scaled by outer = 100,
    // the radii are 24, 62 and 100.
    std::sort(ratios.begin(), ratios.end());
    // Equal draws would give equal radii; the draws are 53-bit, so none coincide here.
    for (std::size_t l = 0; l < layers; ++l) {
      in.x.push_back(l + 1 == layers ? outer : ratios[l] * outer);
      in.m.push_back(drawIndex(gen));
    }
  }
  // Drawn after the spheres, so a different sphere count would also change these angles.
  for (std::size_t j = 0; j < kRandomAngles; ++j)
    in.theta.push_back(180 * gen.uniform());
  return in;
}

std::string layeredBatch(const LayeredInputs& in, const callvorel::AngleSet& angles,
                         unsigned threads) {
  Batch64Results results(kLayeredSpheres, angles.theta.size());
  callvorel::scatterManyLayered64Into(in.x, in.m, in.layers, angles, results.output(), threads);
  return results.hex();
}

std::string layeredSingle(const LayeredInputs& in, const callvorel::AngleSet& angles) {
  Sha256 sha;
  for (std::size_t i = 0; i < kLayeredSingleSpheres; ++i) {
    // Views into the flat inputs without copying: with 3 layers, sphere 2 covers entries 6 to 8.
    const std::span<const double> x(in.x.data() + i * in.layers, in.layers);
    const std::span<const std::complex<double>> m(in.m.data() + i * in.layers, in.layers);
    // One running hash takes each sphere's scattering and then its coefficients, so this order is
    // fixed by the stored digests.
    addScattering64(sha, callvorel::scatterLayered64(x, m, angles));
    addCoefficients64(sha, callvorel::coefficientsLayered64(x, m));
  }
  return sha.hex();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> layeredParts(unsigned threads) {
  const callvorel::AngleSet grid = callvorel::angleGrid(kGridNang);
  std::vector<std::pair<std::string, std::string>> parts;
  for (std::size_t layers = 1; layers <= kMostLayers; ++layers) {
    const LayeredInputs in = makeLayeredInputs(layers);
    const callvorel::AngleSet random = callvorel::anglesInDegrees(in.theta);
    // The names are the keys looked up among the expected digests, for example
    // layered2-batch-grid. They leave out the thread count, so a batch must give the same bits for
    // any number of threads.
    const std::string name = "layered" + std::to_string(layers);
    parts.emplace_back(name + "-batch-grid", layeredBatch(in, grid, threads));
    parts.emplace_back(name + "-batch-random", layeredBatch(in, random, threads));
    parts.emplace_back(name + "-single-grid", layeredSingle(in, grid));
    parts.emplace_back(name + "-single-random", layeredSingle(in, random));
  }
  return parts;
}

}  // namespace digest
