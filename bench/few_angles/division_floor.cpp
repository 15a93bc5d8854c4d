// The division-throughput floor of the binary64 few-angle batch (the spheres of
// few_angle_batch.cpp's binary64 batch, scatterMany64Into at the grid of NANG on one thread)
// beside its time.
//
//   callvorel_division_floor [NANG] [ROUNDS]
//
// The series of a group of spheres in the lanes of the sphere-lane kernel (series/
// sphere_lane_kernel.hpp) divides, per term of its longest member, 17 times and takes 2 square
// roots in each register of the group (a group of more than 8 spheres is two registers of
// AVX-512F side by side, one of at most 8 one register): psi_n 1 and from D_n(x) 1, chi_n 1, n/x 1
// (written twice, formed once), D_n/m 3, a_n and b_n 3 each and their absorption 1 each, the two
// moduli 1 each. It divides 2 + NANG times in binary64 scalars (the weights w_n and (n-1)(n+1)/n,
// pi_{n+1} at each forward angle), and per step of its longest recurrence 5 times (D_n) and 2
// times (D_n(x)) in each register. The floor is the sum of those counts over the batch's groups,
// as the batch forms them, each times the reciprocal throughput of its instruction measured here
// (many independent chains of one instruction). Each round measures the throughputs and then times
// the batch; the program prints the medians of the rounds' floors, times and floor / time.
#include <immintrin.h>

#include <algorithm>
#include <callvorel/scatter64.hpp>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/sphere_cost.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/series/sphere_lanes.hpp"
#include "scattering/simd/sphere_lane_path.hpp"

namespace {

constexpr int kSpheres = 20000;
constexpr int kChains = 12;              // independent chains, more than latency / throughput
constexpr long kSteps = 4'000'000;       // instructions per chain
constexpr int kTermDivisions = 17;       // in registers, per term
constexpr int kTermRoots = 2;            // in registers, per term
constexpr int kTermScalarDivisions = 2;  // per term, plus one per forward angle
constexpr int kStepDivisions = 7;        // in registers, per step of the recurrences

using Clock = std::chrono::steady_clock;

double nanosecondsSince(Clock::time_point start, long instructions) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
         static_cast<double>(instructions);
}

struct Throughputs {
  double div, sqrt, scalarDiv;  // ns per instruction
};

volatile double kDivisor = 1.0000001;  // read at run time: no division becomes a product
volatile double kScale = 1.9;          // sqrt(r) * 1.9 stays near 3.61

// The reciprocal throughput in nanoseconds of STEP(r) (a register Reg from START) on kChains
// registers in turn; the function carries the target attribute TARGET.
#define CALLVOREL_THROUGHPUT(NAME, TARGET, Reg, START, STEP) \
  TARGET double NAME() {                                     \
    Reg r[kChains];                                          \
    for (int c = 0; c < kChains; ++c)                        \
      r[c] = START;                                          \
    const Clock::time_point t = Clock::now();                \
    for (long s = 0; s < kSteps; ++s)                        \
      for (int c = 0; c < kChains; ++c)                      \
        r[c] = STEP(r[c]);                                   \
    const double ns = nanosecondsSince(t, kSteps * kChains); \
    double kept[sizeof(Reg) / sizeof(double)];               \
    double sum = 0;                                          \
    for (int c = 0; c < kChains; ++c) {                      \
      std::memcpy(kept, &r[c], sizeof(Reg));                 \
      sum += kept[0];                                        \
    }                                                        \
    volatile double sink = sum;                              \
    (void)sink;                                              \
    return ns;                                               \
  }

#define CALLVOREL_AVX512 __attribute__((target("avx512f")))
#define CALLVOREL_AVX2 __attribute__((target("avx2")))
#define DIV512(r) _mm512_div_pd(r, _mm512_set1_pd(kDivisor))
#define SQRT512(r) _mm512_mul_pd(_mm512_maskz_sqrt_pd(0xFF, r), _mm512_set1_pd(kScale))
#define DIV256(r) _mm256_div_pd(r, _mm256_set1_pd(kDivisor))
#define SQRT256(r) _mm256_mul_pd(_mm256_sqrt_pd(r), _mm256_set1_pd(kScale))
#define DIV128(r) _mm_div_sd(r, _mm_set_sd(kDivisor))

CALLVOREL_THROUGHPUT(division512, CALLVOREL_AVX512, __m512d, _mm512_set1_pd(1.5), DIV512)
CALLVOREL_THROUGHPUT(root512, CALLVOREL_AVX512, __m512d, _mm512_set1_pd(1.5), SQRT512)
CALLVOREL_THROUGHPUT(division256, CALLVOREL_AVX2, __m256d, _mm256_set1_pd(1.5), DIV256)
CALLVOREL_THROUGHPUT(root256, CALLVOREL_AVX2, __m256d, _mm256_set1_pd(1.5), SQRT256)
CALLVOREL_THROUGHPUT(scalarDivision, , __m128d, _mm_set_sd(1.5), DIV128)

}  // namespace

int main(int argc, char** argv) {
  const int nang = argc > 1 ? std::atoi(argv[1]) : 2;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const scattering::SphereLaneKernel* kernel = scattering::activeSphereLaneKernel();
  if (kernel == nullptr) {
    std::printf("no sphere lanes on this processor or path\n");
    return 1;
  }
  // The kernel's registers: AVX-512F (8 lanes) or AVX2 (4).
  const bool wide = scattering::activeSphereLanes() == scattering::SimdTarget::Avx512;
  // The spheres of few_angle_batch.cpp's binary64 batch (x log-spaced from 1 to 1000, m from
  // (1.33, 1e-4) to (1.6, 1e-3)), and the groups the batch forms of them.
  std::vector<double> x;
  std::vector<std::complex<double>> m;
  for (int i = 0; i < kSpheres; ++i) {
    const double v = static_cast<double>(i) / static_cast<double>(kSpheres - 1);
    x.push_back(std::pow(1e3, v));
    m.push_back({1.33 + 0.27 * v, 1e-4 + 9e-4 * v});
  }
  std::vector<scattering::SphereSize64> sizes;
  for (std::size_t i = 0; i < x.size(); ++i)
    sizes.push_back(scattering::sphereSize64(x[i], {m[i].real(), m[i].imag()}));
  const callvorel::AngleSet angles = callvorel::angleGrid(nang);
  const std::int32_t forward = nang < 2 ? 2 : nang;
  const scattering::BatchSchedule schedule = scattering::scheduleSpheres<scattering::SphereSize64>(
      sizes,
      [&](const scattering::SphereSize64& s) { return scattering::sphereCost64(s, forward); }, 1,
      kernel->lanes);
  double terms = 0, steps = 0;  // register-terms and register-steps
  double scalarTerms = 0;       // terms of the groups' scalar values
  long alone = 0;
  for (const scattering::BatchUnit& unit : schedule.plan.units) {
    std::int32_t maxN = 0, maxStart = 0;
    for (std::int32_t k = 0; k < unit.count; ++k) {
      const scattering::SphereSize64& s = sizes[schedule.plan.spheres[unit.begin + k]];
      maxN = std::max(maxN, s.length.N);
      maxStart = std::max(maxStart, s.length.NSTART);
    }
    if (!unit.inLanes) {  // computed on its own, outside the lanes: not counted
      ++alone;
      continue;
    }
    const double registers = unit.count <= kernel->registerLanes ? 1.0 : 2.0;
    terms += registers * maxN;
    steps += registers * maxStart;
    scalarTerms += maxN;
  }
  // The batch itself, into arrays of its efficiencies and S11.
  const std::size_t n = x.size(), A = angles.theta.size();
  std::vector<double> q(5 * n), s11(n * A);
  callvorel::BatchOutput64 out;
  out.qext = q.data();
  out.qsca = q.data() + n;
  out.qabs = q.data() + 2 * n;
  out.qbk = q.data() + 3 * n;
  out.g = q.data() + 4 * n;
  out.s11 = s11.data();
  // Round by round: the throughputs, the floor they give, and the batch right after.
  std::vector<double> floors, times, ratios;
  Throughputs t{};
  for (int r = 0; r < rounds; ++r) {
    t = {wide ? division512() : division256(), wide ? root512() : root256(), scalarDivision()};
    floors.push_back((terms * (kTermDivisions * t.div + kTermRoots * t.sqrt) +
                      scalarTerms * (kTermScalarDivisions + forward) * t.scalarDiv +
                      steps * kStepDivisions * t.div) *
                     1e-6);
    const Clock::time_point start = Clock::now();
    callvorel::scatterMany64Into(x, m, angles, out, 1);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ratios.push_back(floors.back() / times.back());
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const auto [fewest, most] = std::minmax_element(ratios.begin(), ratios.end());

  std::printf(
      "%d lanes a group: division %.3f ns, square root %.3f ns, scalar division %.3f ns"
      " (last round)\n",
      kernel->lanes, t.div, t.sqrt, t.scalarDiv);
  std::printf("groups %zu (%ld spheres alone), register-terms %.0f, register-steps %.0f\n",
              schedule.plan.units.size(), alone, terms, steps);
  std::printf(
      "median of %d rounds: floor %.1f ms, batch %.1f ms, floor / batch %.3f (%.3f - %.3f)\n",
      rounds, median(floors), median(times), median(ratios), *fewest, *most);
  return 0;
}
