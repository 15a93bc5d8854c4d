// The C++ calls the Python package makes, timed here so that bench/python_overhead.py can set
// the Python figures beside them: scatter for a small sphere, and the batch of 3000 spheres of
// scatter_bench.cpp into every result array, as callvorel.scatter_many fills them.
#include <benchmark/benchmark.h>

#include <complex>
#include <cstddef>
#include <vector>

#include "callvorel/scatter.hpp"

namespace {

void BM_ScatterSmallSphere(benchmark::State& state) {  // x = 5, m = 1.5, nang = 3
  for (auto _ : state) {
    callvorel::Scattering s = callvorel::scatter(5.0f, {1.5f, 0.0f}, 3);
    benchmark::DoNotOptimize(s.s1.data());
  }
}
BENCHMARK(BM_ScatterSmallSphere)->Unit(benchmark::kMicrosecond);

constexpr int kSpheres = 3000;
constexpr int kAngles = 91;

void BM_ScatterManyIntoEveryArray(benchmark::State& state) {
  std::vector<float> x;
  std::vector<std::complex<float>> m;
  for (int i = 0; i < kSpheres; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kSpheres - 1);
    x.push_back(0.5f + 259.5f * t);
    m.push_back({1.33f + 0.04f * t, 1e-4f + 9e-4f * t});
  }
  const std::size_t values = static_cast<std::size_t>(kSpheres) * (2 * kAngles - 1);
  std::vector<float> spheres(5 * kSpheres), tables(5 * values);
  std::vector<std::complex<float>> amplitudes(2 * values);
  const callvorel::BatchOutput out{&spheres[0],
                                   &spheres[kSpheres],
                                   &spheres[2 * kSpheres],
                                   &spheres[3 * kSpheres],
                                   &spheres[4 * kSpheres],
                                   &amplitudes[0],
                                   &amplitudes[values],
                                   &tables[0],
                                   &tables[values],
                                   &tables[2 * values],
                                   &tables[3 * values],
                                   &tables[4 * values]};
  const unsigned threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    callvorel::scatterManyInto(x, m, kAngles, out, threads);
    benchmark::DoNotOptimize(amplitudes.data());
  }
  state.SetItemsProcessed(state.iterations() * kSpheres);
}
BENCHMARK(BM_ScatterManyIntoEveryArray)
    ->ArgName("threads")  // 0: the default, one per processor the process may run on
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
