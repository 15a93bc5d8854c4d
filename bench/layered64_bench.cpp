// Timing of a two-layer sphere beside the homogeneous sphere of the same outer x: one call at a
// few angles (BM_Layered64 with layers = 1 or 2, the homogeneous sphere being the one-layer
// sphere) and a batch of 2000 spheres from x = 1 to 2000 (BM_LayeredBatch64). Run the pairs
// alternating, e.g.
//   build/bench/callvorel_bench --benchmark_filter='Layered' --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "callvorel/layered.hpp"

namespace {

constexpr double kCoreFraction = 0.8;  // the core's radius over the sphere's
const std::complex<double> kCore{1.5, 0.01}, kShell{1.33, 1e-4};

void BM_Layered64(benchmark::State& state) {
  const double x = static_cast<double>(state.range(0));
  const bool twoLayers = state.range(1) == 2;
  const callvorel::AngleSet angles = callvorel::angleGrid(static_cast<int>(state.range(2)));
  const std::vector<double> xs =
      twoLayers ? std::vector<double>{kCoreFraction * x, x} : std::vector<double>{x};
  const std::vector<std::complex<double>> ms =
      twoLayers ? std::vector<std::complex<double>>{kCore, kShell}
                : std::vector<std::complex<double>>{kShell};
  for (auto _ : state) {
    callvorel::Scattering64 s = callvorel::scatterLayered64(xs, ms, angles);
    benchmark::DoNotOptimize(s.s1.data());
  }
  state.counters["x"] = x;
  state.counters["layers"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_Layered64)
    ->ArgsProduct({{100, 1000, 10000}, {1, 2}, {2, 91}})
    ->Unit(benchmark::kMillisecond);

constexpr int kBatchSpheres = 2000;

void BM_LayeredBatch64(benchmark::State& state) {
  const bool twoLayers = state.range(0) == 2;
  const auto layers = static_cast<std::size_t>(state.range(0));
  std::vector<double> x;
  for (int i = 0; i < kBatchSpheres; ++i) {
    const double outer = 1.0 + i;
    if (twoLayers) x.push_back(kCoreFraction * outer);
    x.push_back(outer);
  }
  const std::vector<std::complex<double>> m = twoLayers
                                                  ? std::vector<std::complex<double>>{kCore, kShell}
                                                  : std::vector<std::complex<double>>{kShell};
  const callvorel::AngleSet angles = callvorel::angleGrid(91);
  std::vector<double> qext(kBatchSpheres), s11(kBatchSpheres * angles.theta.size());
  callvorel::BatchOutput64 out;
  out.qext = qext.data();
  out.s11 = s11.data();
  const auto threads = static_cast<unsigned>(state.range(1));
  for (auto _ : state) {
    callvorel::scatterManyLayered64Into(x, m, layers, angles, out, threads);
    benchmark::DoNotOptimize(qext.data());
  }
  state.counters["layers"] = static_cast<double>(layers);
}
BENCHMARK(BM_LayeredBatch64)
    ->ArgsProduct({{1, 2}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
