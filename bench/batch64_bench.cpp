// Timing of the checked binary64 batch (callvorel/batch64.hpp) on the 3000 spheres of
// BM_ScatterMany64Into: the results it owns in binary64 and rounded to binary32, beside the
// raw-pointer batch, so that the cost of the checks, the allocation and the rounding shows.
#include <benchmark/benchmark.h>

#include <complex>
#include <utility>
#include <vector>

#include "bench/many_spheres64.hpp"
#include "callvorel/batch64.hpp"

namespace {

void BM_ScatterBatch64Owned(benchmark::State& state) {
  const bench::ManySpheres64 spheres = bench::manySpheres64();
  const std::vector<double>& x = spheres.x;
  const std::vector<std::complex<double>>& m = spheres.m;
  const callvorel::AngleSet angles = callvorel::angleGrid(bench::kManySpheresNang);
  callvorel::BatchOptions64 options;
  options.threads = static_cast<unsigned>(state.range(0));
  options.precision = state.range(1) == 32 ? callvorel::OutputPrecision::binary32
                                           : callvorel::OutputPrecision::binary64;
  for (auto _ : state) {
    callvorel::BatchResults64 r = callvorel::scatterBatch64(x, m, angles, options);
    benchmark::DoNotOptimize(r.binary64.s1.data());
    benchmark::DoNotOptimize(r.binary32.s1.data());
  }
  state.SetItemsProcessed(state.iterations() * bench::kManySpheres);  // spheres per second
  state.counters["threads"] = static_cast<double>(options.threads);
  state.counters["bits"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_ScatterBatch64Owned)
    ->ArgNames({"threads", "bits"})  // threads 0: one per processor the process may run on
    ->ArgsProduct({{1, 8, 0}, {64, 32}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The checked span call into binary64 arrays kept from one call to the next, as
// BM_ScatterMany64Into keeps its arrays: the checks and the copy of m beside the raw batch.
void BM_ScatterBatch64Spans(benchmark::State& state) {
  const bench::ManySpheres64 spheres = bench::manySpheres64();
  const callvorel::AngleSet angles = callvorel::angleGrid(bench::kManySpheresNang);
  callvorel::BatchOptions64 options;
  options.threads = static_cast<unsigned>(state.range(0));
  callvorel::BatchValues<double> kept;
  callvorel::BatchResults64 r = callvorel::scatterBatch64(spheres.x, spheres.m, angles, options);
  kept = std::move(r.binary64);
  const callvorel::BatchSpans64 out = {kept.qext, kept.qsca, kept.qabs, kept.qbk, kept.g,
                                       kept.qpr,  kept.s1,   kept.s2,   kept.s11, kept.s12,
                                       kept.s33,  kept.s34,  kept.pol};
  for (auto _ : state) {
    callvorel::scatterBatch64(spheres.x, spheres.m, angles, out, options);
    benchmark::DoNotOptimize(kept.s1.data());
  }
  state.SetItemsProcessed(state.iterations() * bench::kManySpheres);  // spheres per second
  state.counters["threads"] = static_cast<double>(options.threads);
}
BENCHMARK(BM_ScatterBatch64Spans)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
