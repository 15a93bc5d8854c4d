// The workloads of bench/batch_scaling.py, one process each.
//
//   callvorel_batch_worker batch SPHERES THREADS PART PARTS START [into|many|into64]
//     The spheres i = PART, PART + PARTS, ... of a batch of SPHERES (x from 0.5 to 260, m from
//     (1.33, 1e-4) to (1.37, 1e-3), nang = 91), on THREADS threads (0: the default), started at
//     the CLOCK_REALTIME second START; prints the second it ended. `into` (the default):
//     scatterManyInto into fresh arrays of every quantity, as callvorel.scatter_many fills them;
//     `many`: scatterMany, one result per sphere; `into64`: scatterMany64Into in binary64 into
//     fresh arrays of every quantity, as callvorel.scatter_many fills them in binary64.
//   callvorel_batch_worker small PAIRS
//     A batch of 8 small spheres (x from 0.1 to 1.5, nang = 91), on one thread and with the
//     default thread count, the two alternating call by call; prints the median of each and the
//     quartiles of the ratios of neighbouring calls, in microseconds.
#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "callvorel/scatter.hpp"
#include "callvorel/scatter64.hpp"

namespace {

constexpr int kAngles = 91;
constexpr int kAngleCount = 2 * kAngles - 1;

struct Spheres {
  std::vector<float> x;
  std::vector<std::complex<float>> m;
};

Spheres part(long spheres, long index, long parts) {
  Spheres d;
  for (long i = index; i < spheres; i += parts) {
    const float t = static_cast<float>(i) / static_cast<float>(spheres - 1);
    d.x.push_back(0.5f + 259.5f * t);
    d.m.push_back({1.33f + 0.04f * t, 1e-4f + 9e-4f * t});
  }
  return d;
}

double realtimeNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct FreeMemory {
  void operator()(void* p) const { std::free(p); }
};

// Memory that nothing has written yet, as numpy's empty arrays: from malloc, since
// make_unique_for_overwrite still runs std::complex's constructor, which zeroes every value on
// the calling thread before the batch starts.
template <class T>
std::unique_ptr<T[], FreeMemory> fresh(std::size_t n) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  T* p = static_cast<T*>(std::malloc(n * sizeof(T)));
  if (p == nullptr) std::abort();
  return std::unique_ptr<T[], FreeMemory>(p);
}

void waitUntil(double start) {
  const double wait = start - realtimeNow();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

int batch64(long spheres, unsigned threads, long index, long parts, double start) {
  const Spheres d = part(spheres, index, parts);
  const std::size_t n = d.x.size(), values = n * kAngleCount;
  std::vector<double> x(d.x.begin(), d.x.end());
  std::vector<std::complex<double>> m(d.m.begin(), d.m.end());
  const callvorel::AngleSet angles = callvorel::angleGrid(kAngles);
  auto perSphere = fresh<double>(6 * n);
  auto perAngle = fresh<double>(5 * values);
  auto amplitudes = fresh<std::complex<double>>(2 * values);
  const callvorel::BatchOutput64 out{
      &perSphere[0],        &perSphere[n],     &perSphere[2 * n],     &perSphere[3 * n],
      &perSphere[4 * n],    &perSphere[5 * n], &amplitudes[0],        &amplitudes[values],
      &perAngle[0],         &perAngle[values], &perAngle[2 * values], &perAngle[3 * values],
      &perAngle[4 * values]};
  waitUntil(start);
  callvorel::scatterMany64Into(x, m, angles, out, threads);
  std::printf("%.6f\n", realtimeNow());
  return 0;
}

int batch(long spheres, unsigned threads, long index, long parts, double start, bool into) {
  const Spheres d = part(spheres, index, parts);
  const std::size_t n = d.x.size(), values = n * kAngleCount;
  auto perSphere = fresh<float>(5 * n);
  auto perAngle = fresh<float>(5 * values);
  auto amplitudes = fresh<std::complex<float>>(2 * values);
  const callvorel::BatchOutput out{
      &perSphere[0],     &perSphere[n],         &perSphere[2 * n],     &perSphere[3 * n],
      &perSphere[4 * n], &amplitudes[0],        &amplitudes[values],   &perAngle[0],
      &perAngle[values], &perAngle[2 * values], &perAngle[3 * values], &perAngle[4 * values]};
  waitUntil(start);
  std::vector<callvorel::Scattering> results;  // freed after the end is taken
  if (into)
    callvorel::scatterManyInto(d.x, d.m, kAngles, out, threads);
  else
    results = callvorel::scatterMany(d.x, d.m, kAngles, threads);
  std::printf("%.6f\n", realtimeNow());
  return 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int small(int pairs) {
  std::vector<float> x;
  for (int i = 0; i < 8; ++i)
    x.push_back(0.1f + 0.2f * static_cast<float>(i));
  const std::complex<float> m = {1.5f, 0.01f};
  const auto seconds = [&](unsigned threads) {
    const auto begin = std::chrono::steady_clock::now();
    std::vector<callvorel::Scattering> r = callvorel::scatterMany(x, {&m, 1}, kAngles, threads);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    return took.count();
  };
  seconds(0);  // the first call starts what the batch keeps
  std::vector<double> one, all, ratio;
  for (int p = 0; p < pairs; ++p) {
    const double a = seconds(1), b = seconds(0);
    one.push_back(a);
    all.push_back(b);
    ratio.push_back(b / a);
  }
  std::sort(ratio.begin(), ratio.end());
  std::printf("threads=1 median %.2f us, threads=0 (default %u) median %.2f us\n",
              1e6 * median(one), callvorel::defaultThreadCount(), 1e6 * median(all));
  std::printf("ratio default/one: median %.3f, quartiles %.3f - %.3f, %d pairs\n",
              ratio[ratio.size() / 2], ratio[ratio.size() / 4], ratio[3 * ratio.size() / 4], pairs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "batch" && argc == 8 && std::string(argv[7]) == "into64")
    return batch64(std::atol(argv[2]), static_cast<unsigned>(std::atol(argv[3])),
                   std::atol(argv[4]), std::atol(argv[5]), std::atof(argv[6]));
  if (mode == "batch" && (argc == 7 || argc == 8))
    return batch(std::atol(argv[2]), static_cast<unsigned>(std::atol(argv[3])), std::atol(argv[4]),
                 std::atol(argv[5]), std::atof(argv[6]),
                 argc == 7 || std::string(argv[7]) != "many");
  if (mode == "small" && argc == 3) return small(std::atoi(argv[2]));
  std::fprintf(
      stderr,
      "usage: %s batch SPHERES THREADS PART PARTS START [into|many|into64] | %s small PAIRS\n",
      argv[0], argv[0]);
  return 2;
}
