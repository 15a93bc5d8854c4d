// Timing of a two-layer sphere beside the homogeneous sphere of the same outer x: one call
// (BM_Layered64 with layers = 1 or 2, the homogeneous sphere being the one-layer sphere) and a
// batch on one thread (BM_LayeredBatch64, the homogeneous batch with its sphere lanes beside the
// layered one), at x = 10 .. 1e4 and 2 or 91 angles. Run the pairs alternating, e.g.
//   build/callvorel_bench --benchmark_filter='Layered' --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
// (bench/layered_ratios.py runs this on every path and prints the ratios).
#include <benchmark/benchmark.h>

#include <algorithm>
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
    ->ArgsProduct({{10, 100, 1000, 10000}, {1, 2}, {2, 91}})
    ->Unit(benchmark::kMillisecond);

// A batch of spheres of outer x from X to 1.05 X at `angles` angles on one thread: the
// homogeneous sphere's batch (scatterMany64Into, layers = 1) or the two-layer spheres' one
// (scatterManyLayered64Into), kBatchWork / X spheres (at least 8), so that each takes about as
// long whatever X.
constexpr double kBatchWork = 64000.0;

void BM_LayeredBatch64(benchmark::State& state) {
  const double X = static_cast<double>(state.range(0));
  const bool twoLayers = state.range(1) == 2;
  const callvorel::AngleSet angles = callvorel::angleGrid(static_cast<int>(state.range(2)));
  const int spheres = std::max(8, static_cast<int>(kBatchWork / X));
  std::vector<double> x, outer;
  for (int i = 0; i < spheres; ++i) {
    outer.push_back(X * (1.0 + 0.05 * i / spheres));
    if (twoLayers) x.push_back(kCoreFraction * outer.back());
    x.push_back(outer.back());
  }
  const std::vector<std::complex<double>> m = twoLayers
                                                  ? std::vector<std::complex<double>>{kCore, kShell}
                                                  : std::vector<std::complex<double>>{kShell};
  const std::vector<std::complex<double>> homogeneous(outer.size(), kShell);
  std::vector<double> qext(outer.size()), s11(outer.size() * angles.theta.size());
  callvorel::BatchOutput64 out;
  out.qext = qext.data();
  out.s11 = s11.data();
  for (auto _ : state) {
    if (twoLayers)
      callvorel::scatterManyLayered64Into(x, m, 2, angles, out, 1);
    else
      callvorel::scatterMany64Into(outer, homogeneous, angles, out, 1);
    benchmark::DoNotOptimize(qext.data());
  }
  state.counters["x"] = X;
  state.counters["layers"] = static_cast<double>(state.range(1));
  state.counters["spheres"] = spheres;
}
BENCHMARK(BM_LayeredBatch64)
    ->ArgsProduct({{10, 100, 1000, 10000}, {1, 2}, {2, 91}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
