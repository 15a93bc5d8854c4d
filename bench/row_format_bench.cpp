// Timing of the formatting of the table rows of a case: one row record (6075) and one amplitude
// record (8075) from typical values, as the report writes them for each of its 2*NANG-1 angles.
// Only the characters are made; nothing is written out.
#include <benchmark/benchmark.h>

#include <array>

#include "driver/record_formats.hpp"
#include "textio/formatted_write.hpp"

namespace {

using driver::RecordFormat;

// theta, S11, S12, S33, S34, P of a row, and S_1, S_2 of the same angle.
constexpr std::array<float, 6> kRow = {37.35f,     1.2345678e3f, -2.71828e1f,
                                       9.87654e2f, -3.14159e-2f, 0.0220119f};
constexpr std::array<float, 4> kAmplitudes = {16.3765f, -18.2789f, 15.0021f, -0.00321f};

void BM_TableRow(benchmark::State& state) {
  const textio::FormatSpec& spec = driver::recordFormat(RecordFormat::TableRow);
  for (auto _ : state) {
    textio::FormattedWrite row(spec);
    for (float v : kRow)
      row.putReal(v);
    benchmark::DoNotOptimize(row.finish().data());
  }
}
BENCHMARK(BM_TableRow);

void BM_AmplitudeRow(benchmark::State& state) {
  const textio::FormatSpec& spec = driver::recordFormat(RecordFormat::AmplitudeRow);
  for (auto _ : state) {
    textio::FormattedWrite row(spec);
    row.putReal(kRow[0]);
    for (float v : kAmplitudes)
      row.putReal(v);
    row.putReal(kRow[1]);
    row.putReal(-kRow[5]);
    benchmark::DoNotOptimize(row.finish().data());
  }
}
BENCHMARK(BM_AmplitudeRow);

}  // namespace
