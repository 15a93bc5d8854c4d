// Timing of the binary64 library beside the binary32 one (scatter_bench.cpp): scatter64 for the
// same spheres as BM_Scatter, the batch of the same 3000 spheres as BM_ScatterMany and
// BM_ScatterManyInto into caller arrays, and the 20000 spheres at two angles of
// BM_ScatterManyFewAngles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "bench/many_spheres64.hpp"
#include "callvorel/scatter64.hpp"

namespace {

void BM_Scatter64(benchmark::State& state) {
  const double x = static_cast<double>(state.range(0));
  const callvorel::AngleSet angles = callvorel::angleGrid(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    callvorel::Scattering64 s = callvorel::scatter64(x, {1.5, 0.01}, angles);
    benchmark::DoNotOptimize(s.s1.data());
  }
  state.counters["x"] = x;
  state.counters["NANG"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_Scatter64)
    ->ArgsProduct({{1000, 10000, 90000}, {2, 1000}})
    ->Unit(benchmark::kMillisecond);

// The spheres of BM_ScatterMany (bench/many_spheres64.hpp).
constexpr int kSpheres = bench::kManySpheres;
constexpr int kAngles = bench::kManySpheresNang;

void BM_ScatterMany64Into(benchmark::State& state) {
  const bench::ManySpheres64 spheres = bench::manySpheres64();
  const std::vector<double>& x = spheres.x;
  const std::vector<std::complex<double>>& m = spheres.m;
  const callvorel::AngleSet angles = callvorel::angleGrid(kAngles);
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const std::size_t values = static_cast<std::size_t>(kSpheres) * angles.theta.size();
  // Every result, as scatterMany hands out.
  std::vector<double> q(6 * kSpheres), table(5 * values);
  std::vector<std::complex<double>> s1(values), s2(values);
  callvorel::BatchOutput64 out;
  out.qext = q.data();
  out.qsca = q.data() + kSpheres;
  out.qabs = q.data() + 2 * kSpheres;
  out.qbk = q.data() + 3 * kSpheres;
  out.g = q.data() + 4 * kSpheres;
  out.qpr = q.data() + 5 * kSpheres;
  out.s1 = s1.data();
  out.s2 = s2.data();
  out.s11 = table.data();
  out.s12 = table.data() + values;
  out.s33 = table.data() + 2 * values;
  out.s34 = table.data() + 3 * values;
  out.pol = table.data() + 4 * values;
  for (auto _ : state) {
    callvorel::scatterMany64Into(x, m, angles, out, threads);
    benchmark::DoNotOptimize(s1.data());
  }
  state.SetItemsProcessed(state.iterations() * kSpheres);  // spheres per second
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ScatterMany64Into)
    ->ArgName("threads")  // 0: the default, one per processor the process may run on
    ->Arg(1)
    ->Arg(8)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The spheres of BM_ScatterManyFewAngles: x log-spaced from 0.1 to 1000, m from (1.33, 1e-4) to
// (1.6, 1e-3), at 0, 90 and 180 degrees; the efficiencies only.
constexpr int kFewAngleSpheres = 20000;

void BM_ScatterMany64FewAngles(benchmark::State& state) {
  std::vector<double> x;
  std::vector<std::complex<double>> m;
  for (int i = 0; i < kFewAngleSpheres; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(kFewAngleSpheres - 1);
    x.push_back(0.1 * std::pow(1e4, t));
    m.emplace_back(1.33 + 0.27 * t, 1e-4 + 9e-4 * t);
  }
  const callvorel::AngleSet angles = callvorel::angleGrid(2);
  const unsigned threads = static_cast<unsigned>(state.range(0));
  std::vector<double> q(6 * kFewAngleSpheres);
  callvorel::BatchOutput64 out;
  out.qext = q.data();
  out.qsca = q.data() + kFewAngleSpheres;
  out.qabs = q.data() + 2 * kFewAngleSpheres;
  out.qbk = q.data() + 3 * kFewAngleSpheres;
  out.g = q.data() + 4 * kFewAngleSpheres;
  out.qpr = q.data() + 5 * kFewAngleSpheres;
  for (auto _ : state) {
    callvorel::scatterMany64Into(x, m, angles, out, threads);
    benchmark::DoNotOptimize(q.data());
  }
  state.SetItemsProcessed(state.iterations() * kFewAngleSpheres);
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ScatterMany64FewAngles)
    ->ArgName("threads")
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
