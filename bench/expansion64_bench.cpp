// Timing of the matrix expansion (every order, l = 0 .. 2N) of one sphere on one thread: with its
// rule in theta found anew each time (a first call) and kept from the call before, and beside
// scatter64 at the grid of nang = 1000 for the same sphere, the two taken in turn so that both
// meet the same state of the machine; the counter "ratio" is the median over the rounds of the
// expansion's time over scatter64's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <vector>

#include "callvorel/expansion64.hpp"
#include "scattering/consumers/gauss_theta.hpp"

namespace {

constexpr std::complex<double> kIndex = {1.5, 0.01};

void BM_Expansion64FirstCall(benchmark::State& state) {
  const double x = static_cast<double>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    scattering::forgetThetaRules();
    state.ResumeTiming();
    callvorel::Expansion64 e = callvorel::expansion64(x, kIndex);
    benchmark::DoNotOptimize(e.alpha1.data());
  }
  state.counters["x"] = x;
}
BENCHMARK(BM_Expansion64FirstCall)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Expansion64RuleKept(benchmark::State& state) {
  const double x = static_cast<double>(state.range(0));
  callvorel::expansion64(x, kIndex);
  for (auto _ : state) {
    callvorel::Expansion64 e = callvorel::expansion64(x, kIndex);
    benchmark::DoNotOptimize(e.alpha1.data());
  }
  state.counters["x"] = x;
}
BENCHMARK(BM_Expansion64RuleKept)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One round: the expansion (first call), then scatter64 at nang = 1000; the time of the pair.
void BM_Expansion64BesideScatter64(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const double x = static_cast<double>(state.range(0));
  const callvorel::AngleSet grid = callvorel::angleGrid(1000);
  std::vector<double> ratios;
  double expansionSeconds = 0, scatterSeconds = 0;
  for (auto _ : state) {
    scattering::forgetThetaRules();
    const auto start = Clock::now();
    callvorel::Expansion64 e = callvorel::expansion64(x, kIndex);
    const auto middle = Clock::now();
    callvorel::Scattering64 s = callvorel::scatter64(x, kIndex, grid);
    const auto end = Clock::now();
    benchmark::DoNotOptimize(e.alpha1.data());
    benchmark::DoNotOptimize(s.s11.data());
    const double te = std::chrono::duration<double>(middle - start).count();
    const double ts = std::chrono::duration<double>(end - middle).count();
    expansionSeconds += te;
    scatterSeconds += ts;
    ratios.push_back(te / ts);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["x"] = x;
  state.counters["expansion_ms"] = 1e3 * expansionSeconds / static_cast<double>(ratios.size());
  state.counters["scatter_ms"] = 1e3 * scatterSeconds / static_cast<double>(ratios.size());
  state.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_Expansion64BesideScatter64)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The largest sphere once: x = 1e5, every order (about 2e5).
void BM_Expansion64Largest(benchmark::State& state) {
  for (auto _ : state) {
    scattering::forgetThetaRules();
    callvorel::Expansion64 e = callvorel::expansion64(1e5, kIndex);
    benchmark::DoNotOptimize(e.alpha1.data());
  }
}
BENCHMARK(BM_Expansion64Largest)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
