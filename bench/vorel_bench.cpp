// Timing of vorel for m = (1.5, 0.01) at x = 1e3, 1e4 and 9e4, each with 2 and 1000 angles from
// 0 to 90 degrees, on every path of the angular work the build and the processor offer: one
// benchmark per row of the table of SIMD targets, named by the row (BM_Vorel/<name>/x/NANG).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "driver/vorel.hpp"
#include "scattering/simd/angular_path.hpp"
#include "scattering/simd/simd_targets.hpp"

namespace {

using scattering::AngularPath;

void BM_Vorel(benchmark::State& state, AngularPath path) {
  if (!scattering::angularPathAvailable(path)) {
    state.SkipWithError("path not available in this build or on this processor");
    return;
  }
  scattering::forceAngularPath(path);
  const float x = static_cast<float>(state.range(0));
  const scattering::Complex32 m = {1.5f, 0.01f};
  auto S_1 = std::make_unique<driver::AmplitudeArray>();
  auto S_2 = std::make_unique<driver::AmplitudeArray>();
  float Qext = 0, Qsca = 0, Qbk = 0, g = 0;
  for (auto _ : state) {
    std::int32_t NANG = static_cast<std::int32_t>(state.range(1));
    driver::vorel(x, m, NANG, *S_1, *S_2, Qext, Qsca, Qbk, g);
    benchmark::DoNotOptimize(Qext);
    benchmark::DoNotOptimize(S_1->data());
  }
  scattering::forceAngularPath(std::nullopt);
  state.counters["x"] = static_cast<double>(x);
  state.counters["NANG"] = static_cast<double>(state.range(1));
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t x : {1000, 10000, 90000})
    for (std::int64_t nang : {2, 1000})
      b->Args({x, nang});
  b->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
  for (const scattering::SimdTargetRow& row : scattering::simdTargets())
    benchmark::RegisterBenchmark((std::string("BM_Vorel/") + row.name).c_str(), BM_Vorel,
                                 row.target)
        ->Apply(sizes);
  return true;
}();

}  // namespace
