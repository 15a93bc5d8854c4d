// Timing of the fields at points: 10^6 points about a sphere of x = 100, m = 1.5 + 0.01i, on one
// thread, on each SIMD path (scalar, sse2, avx2, avx512 as available), the paths taken in turn
// within each repetition so that a change of the machine's load meets every path alike:
//   callvorel_bench --benchmark_filter=Fields64 --benchmark_repetitions=5
// BM_Fields64Plane: a 1000 x 1000 grid on the xz plane over [-2x, 2x]^2 (a fifth of the points
// inside the sphere); BM_Fields64Shell: 10^6 points at random directions between |p| = x and 2x.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "callvorel/fields64.hpp"
#include "scattering/simd/angular_path.hpp"
#include "scattering/simd/simd_targets.hpp"

namespace {

constexpr double kX = 100.0;
const std::complex<double> kM{1.5, 0.01};
constexpr int kSide = 1000;

std::vector<double> planePoints() {
  std::vector<double> p;
  p.reserve(3 * kSide * kSide);
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j)
      p.insert(p.end(),
               {-2 * kX + 4 * kX * (i + 0.5) / kSide, 0.0, -2 * kX + 4 * kX * (j + 0.5) / kSide});
  return p;
}

std::vector<double> shellPoints() {
  std::mt19937_64 rng(100);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> radius(kX * 1.000001, 2 * kX);
  std::vector<double> p;
  p.reserve(3 * kSide * kSide);
  for (int k = 0; k < kSide * kSide; ++k) {
    const double u[3] = {normal(rng), normal(rng), normal(rng)};
    const double r = radius(rng) / std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    p.insert(p.end(), {u[0] * r, u[1] * r, u[2] * r});
  }
  return p;
}

// The CPU time of the calling thread, which alone runs a batch of one thread: on a loaded machine
// the wall time also counts the time the thread waits for a core.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One repetition of every available path in turn; the counters of each path its wall seconds
// (<path>_s) and its thread's CPU seconds (<path>_cpu_s).
void runPaths(benchmark::State& state, const std::vector<double>& points) {
  const std::size_t n = points.size() / 3;
  std::vector<std::complex<double>> e(3 * n), h(3 * n);
  std::vector<double> seconds(scattering::simdTargets().size(), 0.0);
  std::vector<double> cpu(seconds.size(), 0.0);
  for (auto _ : state) {
    for (std::size_t t = 0; t < scattering::simdTargets().size(); ++t) {
      const scattering::SimdTargetRow& row = scattering::simdTargets()[t];
      if (!scattering::simdTargetAvailable(row.target)) continue;
      scattering::forceAngularPath(row.target);
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = threadSeconds();
      callvorel::fields64Into(kX, kM, points, {e.data(), h.data(), nullptr}, 1);
      cpu[t] += threadSeconds() - cpuStart;
      seconds[t] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      benchmark::DoNotOptimize(e.data());
    }
  }
  scattering::forceAngularPath(std::nullopt);
  for (std::size_t t = 0; t < seconds.size(); ++t) {
    const scattering::SimdTargetRow& row = scattering::simdTargets()[t];
    if (!scattering::simdTargetAvailable(row.target)) continue;
    const double runs = static_cast<double>(state.iterations());
    state.counters[std::string(row.name) + "_s"] = seconds[t] / runs;
    state.counters[std::string(row.name) + "_cpu_s"] = cpu[t] / runs;
  }
}

void BM_Fields64Plane(benchmark::State& state) {
  runPaths(state, planePoints());
}
void BM_Fields64Shell(benchmark::State& state) {
  runPaths(state, shellPoints());
}
BENCHMARK(BM_Fields64Plane)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Fields64Shell)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
