// Timing of the library: scatter beside vorel (vorel_bench.cpp) for the same spheres, the batch
// scatterMany for 3000 spheres of a size distribution on 1 to 15 threads and on all, and a batch
// of 20000 spheres at two angles, where the series itself is the cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "callvorel/scatter.hpp"

namespace {

void BM_Scatter(benchmark::State& state) {
  const float x = static_cast<float>(state.range(0));
  const int nang = static_cast<int>(state.range(1));
  for (auto _ : state) {
    callvorel::Scattering s = callvorel::scatter(x, {1.5f, 0.01f}, nang);
    benchmark::DoNotOptimize(s.s1.data());
  }
  state.counters["x"] = static_cast<double>(x);
  state.counters["NANG"] = static_cast<double>(nang);
}
BENCHMARK(BM_Scatter)
    ->ArgsProduct({{1000, 10000, 90000}, {2, 1000}})
    ->Unit(benchmark::kMillisecond);

// 3000 water-like drops, x evenly from 0.5 to 260, m from (1.33, 1e-4) to (1.37, 1e-3), 1-degree
// steps over 0 to 180 degrees.
constexpr int kSpheres = 3000;
constexpr int kAngles = 91;

struct Distribution {
  std::vector<float> x;
  std::vector<std::complex<float>> m;
};

Distribution distribution() {
  Distribution d;
  for (int i = 0; i < kSpheres; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kSpheres - 1);
    d.x.push_back(0.5f + 259.5f * t);
    d.m.push_back({1.33f + 0.04f * t, 1e-4f + 9e-4f * t});
  }
  return d;
}

void BM_ScatterMany(benchmark::State& state) {
  const Distribution d = distribution();
  const unsigned threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    std::vector<callvorel::Scattering> r = callvorel::scatterMany(d.x, d.m, kAngles, threads);
    benchmark::DoNotOptimize(r.data());
  }
  state.SetItemsProcessed(state.iterations() * kSpheres);  // spheres per second
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ScatterMany)
    ->ArgName("threads")  // 0: the default, one per processor the process may run on
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ScatterManyInto(benchmark::State& state) {
  const Distribution d = distribution();
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const std::size_t values = static_cast<std::size_t>(kSpheres) * (2 * kAngles - 1);
  std::vector<float> qext(kSpheres), s11(values), pol(values);
  std::vector<std::complex<float>> s1(values), s2(values);
  callvorel::BatchOutput out;
  out.qext = qext.data();
  out.s1 = s1.data();
  out.s2 = s2.data();
  out.s11 = s11.data();
  out.pol = pol.data();
  for (auto _ : state) {
    callvorel::scatterManyInto(d.x, d.m, kAngles, out, threads);
    benchmark::DoNotOptimize(s1.data());
  }
  state.SetItemsProcessed(state.iterations() * kSpheres);
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ScatterManyInto)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 20000 spheres with x log-spaced from 0.1 to 1000 and m from (1.33, 1e-4) to (1.6, 1e-3), at 0,
// 90 and 180 degrees only: the efficiencies and g of a size distribution or a lookup table.
constexpr int kFewAngleSpheres = 20000;

Distribution fewAngleDistribution() {
  Distribution d;
  for (int i = 0; i < kFewAngleSpheres; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(kFewAngleSpheres - 1);
    d.x.push_back(static_cast<float>(0.1 * std::pow(1e4, t)));
    d.m.push_back({static_cast<float>(1.33 + 0.27 * t), static_cast<float>(1e-4 + 9e-4 * t)});
  }
  return d;
}

void BM_ScatterManyFewAngles(benchmark::State& state) {
  const Distribution d = fewAngleDistribution();
  const unsigned threads = static_cast<unsigned>(state.range(0));
  std::vector<float> q(4 * static_cast<std::size_t>(kFewAngleSpheres));
  callvorel::BatchOutput out;
  out.qext = &q[0];
  out.qsca = &q[kFewAngleSpheres];
  out.qbk = &q[2 * kFewAngleSpheres];
  out.g = &q[3 * kFewAngleSpheres];
  for (auto _ : state) {
    callvorel::scatterManyInto(d.x, d.m, 2, out, threads);
    benchmark::DoNotOptimize(q.data());
  }
  state.SetItemsProcessed(state.iterations() * kFewAngleSpheres);
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ScatterManyFewAngles)
    ->ArgName("threads")
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
