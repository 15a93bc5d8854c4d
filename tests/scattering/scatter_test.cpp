// The library's functions against the program's routine, bit for bit, and their errors.
#include "callvorel/scatter.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/vorel.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/consumers/table_values.hpp"
#include "support/sanitizers.hpp"

namespace {

using callvorel::LimitError;
using callvorel::Scattering;
using scattering::Complex32;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

struct Sphere {
  float x;
  std::complex<float> m;
  int nang;
};

std::string describe(const Sphere& s) {
  return "x=" + std::to_string(s.x) + " m=(" + std::to_string(s.m.real()) + "," +
         std::to_string(s.m.imag()) + ") nang=" + std::to_string(s.nang);
}

// Spheres of every kind the series meets: small and large, lossless and absorbing, metals, the
// angle-count floor and limit, and the inputs outside the physical range.
const Sphere kSpheres[] = {
    {5.0f, {1.5f, 0.0f}, 3},       {0.5f, {1.5f, 0.0f}, 1},      {12.566f, {2.0f, 1.0f}, 7},
    {30.0f, {1.5f, 0.01f}, 91},    {100.0f, {1.33f, 1e-8f}, 46}, {3.7f, {0.3f, 3.5f}, 0},
    {20.0f, {10.0f, 10.0f}, 1000}, {700.0f, {1.5f, 0.0f}, 2},    {0.0f, {1.5f, 0.0f}, 5},
    {-1.0f, {1.5f, 0.0f}, 4},      {kNaN, {1.5f, 0.0f}, 3},      {2.0f, {kInf, 0.0f}, 3},
    {2.0f, {kNaN, 0.1f}, -5},      {1e-3f, {1.33f, 0.0f}, 10},
};

// What the program's routine gives for one sphere, and the library's result built from it the
// way the program's table builds its rows.
Scattering fromVorel(const Sphere& s) {
  std::int32_t nang = s.nang;
  auto S_1 = std::make_unique<driver::AmplitudeArray>();
  auto S_2 = std::make_unique<driver::AmplitudeArray>();
  Scattering r;
  driver::vorel(s.x, Complex32{s.m.real(), s.m.imag()}, nang, *S_1, *S_2, r.qext, r.qsca, r.qbk,
                r.g);
  r.qabs = r.qext - r.qsca;
  for (std::int32_t j = 0; j < 2 * nang - 1; ++j) {
    const scattering::TableValues t = scattering::tableValues((*S_1)[j], (*S_2)[j]);
    r.s1.emplace_back((*S_1)[j].re, (*S_1)[j].im);
    r.s2.emplace_back((*S_2)[j].re, (*S_2)[j].im);
    r.s11.push_back(t.S11);
    r.s12.push_back(t.S12);
    r.s33.push_back(t.S33);
    r.s34.push_back(t.S34);
    r.pol.push_back(t.P);
  }
  return r;
}

void expectSameBits(const Scattering& got, const Scattering& want, const std::string& where) {
  EXPECT_EQ(bits(got.qext), bits(want.qext)) << where;
  EXPECT_EQ(bits(got.qsca), bits(want.qsca)) << where;
  EXPECT_EQ(bits(got.qabs), bits(want.qabs)) << where;
  EXPECT_EQ(bits(got.qbk), bits(want.qbk)) << where;
  EXPECT_EQ(bits(got.g), bits(want.g)) << where;
  ASSERT_EQ(got.s1.size(), want.s1.size()) << where;
  ASSERT_EQ(got.s11.size(), want.s11.size()) << where;
  for (std::size_t j = 0; j < want.s1.size(); ++j) {
    const std::string at = where + " j=" + std::to_string(j);
    ASSERT_EQ(bits(got.s1[j].real()), bits(want.s1[j].real())) << at;
    ASSERT_EQ(bits(got.s1[j].imag()), bits(want.s1[j].imag())) << at;
    ASSERT_EQ(bits(got.s2[j].real()), bits(want.s2[j].real())) << at;
    ASSERT_EQ(bits(got.s2[j].imag()), bits(want.s2[j].imag())) << at;
    ASSERT_EQ(bits(got.s11[j]), bits(want.s11[j])) << at;
    ASSERT_EQ(bits(got.s12[j]), bits(want.s12[j])) << at;
    ASSERT_EQ(bits(got.s33[j]), bits(want.s33[j])) << at;
    ASSERT_EQ(bits(got.s34[j]), bits(want.s34[j])) << at;
    ASSERT_EQ(bits(got.pol[j]), bits(want.pol[j])) << at;
  }
}

TEST(Scatter, GivesTheBitsOfTheProgramsRoutine) {
  for (const Sphere& s : kSpheres)
    expectSameBits(callvorel::scatter(s.x, s.m, s.nang), fromVorel(s), describe(s));
}

TEST(Scatter, AngleGridInDegrees) {
  EXPECT_EQ(callvorel::angleCount(-3), 3);
  EXPECT_EQ(callvorel::angleCount(2), 3);
  EXPECT_EQ(callvorel::angleCount(1000), 1999);
  EXPECT_EQ(callvorel::scatteringAngles(1), (std::vector<double>{0.0, 90.0, 180.0}));
  EXPECT_EQ(callvorel::scatteringAngles(3), (std::vector<double>{0.0, 45.0, 90.0, 135.0, 180.0}));
  const std::vector<double> fine = callvorel::scatteringAngles(1000);
  ASSERT_EQ(fine.size(), 1999u);
  EXPECT_EQ(fine[999], 90.0);
  EXPECT_EQ(fine[1998], 180.0);
  EXPECT_EQ(fine[1], 90.0 / 999.0);
  EXPECT_EQ(callvorel::scatter(1.0f, {1.5f, 0.0f}, 91).theta, callvorel::scatteringAngles(91));
}

TEST(Scatter, LossyAndLosslessValuesHoldTogether) {
  const Scattering r = callvorel::scatter(5.0f, {1.5f, 0.0f}, 3);
  EXPECT_EQ(bits(r.qabs), bits(-4.76837158e-07f));  // the program's Qabs = -4.7684E-07
  EXPECT_EQ(r.s1[0], r.s2[0]);                      // S_1 = S_2 forward
  EXPECT_EQ(r.s1[4], -r.s2[4]);                     // S_1 = -S_2 backward
  EXPECT_EQ(r.pol[0], 0.0f);
  // The table row at 45 degrees of the example session in docs/program.md: P = 0.01635.
  EXPECT_NEAR(r.pol[1], 0.01635f, 5e-6f);
}

TEST(Scatter, LimitsThrowAndTheCallerGoesOn) {
  struct {
    float x;
    std::complex<float> m;
    int nang;
    const char* message;
  } const cases[] = {
      {1.0f, {1.5f, 0.0f}, 1001, "nang = 1001 exceeds the largest angle count 1000"},
      {1.0f,
       {1.5f, 0.0f},
       std::numeric_limits<int>::max(),
       "nang = 2147483647 exceeds the largest angle count 1000"},
      {14998.6f,
       {10.0f, 0.0f},
       2,
       "the series for |m|x = 149985.99609375 is longer than the largest series length 150000"},
      {3.0e9f,
       {1.5f, 0.0f},
       2,
       "the series for |m|x = 4.5e+09 is longer than the largest series length 150000"},
      {kInf,
       {1.5f, 0.0f},
       2,  // m x = (inf, NaN): 0 inf in the complex product
       "the series for |m|x = NaN is longer than the largest series length 150000"},
  };
  for (const auto& c : cases) {
    try {
      callvorel::scatter(c.x, c.m, c.nang);
      ADD_FAILURE() << c.message;
    } catch (const LimitError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_THROW(callvorel::angleCount(1001), LimitError);
  // The largest series runs.
  EXPECT_TRUE(std::isfinite(callvorel::scatter(14998.5f, {10.0f, 0.0f}, 2).qext));
}

// An allocation the system refuses throws std::bad_alloc to the caller, in a child process with a
// small address space: the working storage of one sphere, those of many threads, and the results
// of a batch, which its threads allocate.
TEST(Scatter, RefusedStorageThrowsBadAlloc) {
  if (testing_support::kAddressSanitizer)
    GTEST_SKIP() << "the sanitizer's shadow memory needs the address space this test takes away";
  const std::complex<float> m = {1.5f, 0.0f};
  // few: enough spheres for 64 threads when a thread takes a whole group of sphere lanes (up to 8).
  const std::vector<float> few(64 * 8, 1.0f), many(5000, 1.0f);
  const struct {
    std::function<void()> run;
    unsigned long headroom;  // bytes of address space the child may take beyond what it holds
  } stages[] = {
      {[] {
         callvorel::scatter(1.0f, {1.5f, 0.0f}, 3);
       },
       1ul << 20},
      {[&] {
         callvorel::scatterMany(few, {&m, 1}, 2, 64);
       },
       32ul << 20},  // 64 x 2.5 MB
      {[&] {
         callvorel::scatterMany(many, {&m, 1}, 1000, 2);
       },
       8ul << 20},  // 5000 x 88 kB
  };
  for (std::size_t stage = 0; stage < std::size(stages); ++stage) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
      unsigned long pages = 0;
      if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      const rlim_t limit =
          pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) + stages[stage].headroom;
      const rlimit small = {limit, limit};
      ::setrlimit(RLIMIT_AS, &small);
      int status = 3;
      try {
        stages[stage].run();
        status = 1;
      } catch (const std::bad_alloc&) {
        status = 0;
      } catch (...) {
        status = 2;
      }
      ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << stage;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "stage " << stage << ": 1 no exception, 2 another one";
  }
}

#if defined(CALLVOREL_X86_CONTROL)
constexpr unsigned kInexactFlag = 0x0020u;  // MXCSR's sticky flag of an inexact result

// The registers of a caller's arithmetic.
struct Registers {
  unsigned mxcsr;
  std::uint16_t x87;
  bool operator==(const Registers&) const = default;
};

Registers registers() {
  return {_mm_getcsr(), scattering::x87Control()};
}

void setRegisters(Registers r) {
  _mm_setcsr(r.mxcsr);
  scattering::setX87Control(r.x87);
}

// A caller's arithmetic: a mode set one way or another, with a flush mode on top and a sticky
// flag raised before the call.
struct CallerArithmetic {
  std::string name;
  std::function<void()> set;
};

// call() made with the caller's arithmetic set, and the registers just before and after it; the
// default registers are back when this returns.
template <class Call>
auto underCaller(const CallerArithmetic& caller, unsigned flush, Registers& before,
                 Registers& after, Call call) {
  const Registers defaults = registers();
  caller.set();
  _mm_setcsr(_mm_getcsr() | flush | kInexactFlag);
  before = registers();
  auto result = call();
  after = registers();
  setRegisters(defaults);
  return result;
}
#endif

// Each directed rounding, set in the SSE register alone, through fesetround (both registers) or in
// the x87 word alone, each with and without flush-to-zero and denormals-are-zero, and an unmasked
// invalid operation: the same bits as in the default arithmetic, and the caller's registers back
// bit for bit. The first sphere's series length changes under upward rounding; the last is all
// NaN, an invalid operation that would trap if it stayed unmasked.
TEST(Scatter, SameBitsWhateverTheCallersArithmetic) {
#if !defined(CALLVOREL_X86_CONTROL)
  GTEST_SKIP() << "the control registers are those of x86";
#else
  using scattering::kDenormalsAreZero;
  using scattering::kFlushToZero;
  const std::vector<float> x = {50.6975899f, 1.0e4f, 30.0f, 0.0f};
  const std::vector<std::complex<float>> m = {
      {1.5f, 0.0f}, {1.33f, 0.0f}, {1.5f, 0.01f}, {1.5f, 0.0f}};
  const int nang = 19;
  std::vector<Scattering> want;
  for (std::size_t i = 0; i < x.size(); ++i)
    want.push_back(callvorel::scatter(x[i], m[i], nang));
  const std::vector<double> theta = callvorel::scatteringAngles(nang);

  const std::vector<CallerArithmetic> callers = {
      {"SSE upward", [] { _MM_SET_ROUNDING_MODE(_MM_ROUND_UP); }},
      {"SSE downward", [] { _MM_SET_ROUNDING_MODE(_MM_ROUND_DOWN); }},
      {"SSE toward zero", [] { _MM_SET_ROUNDING_MODE(_MM_ROUND_TOWARD_ZERO); }},
      {"fesetround upward", [] { std::fesetround(FE_UPWARD); }},
      {"fesetround downward", [] { std::fesetround(FE_DOWNWARD); }},
      {"fesetround toward zero", [] { std::fesetround(FE_TOWARDZERO); }},
      {"x87 alone upward",
       [] {
         std::fesetround(FE_UPWARD);
         _MM_SET_ROUNDING_MODE(_MM_ROUND_NEAREST);
       }},
      {"x87 single precision",
       [] { scattering::setX87Control(scattering::x87Control() & ~scattering::kX87Precision); }},
      {"invalid unmasked", [] { _MM_SET_EXCEPTION_MASK(_MM_MASK_MASK & ~_MM_MASK_INVALID); }},
  };
  for (const CallerArithmetic& caller : callers) {
    for (unsigned flush : {0u, kFlushToZero, kDenormalsAreZero, kFlushToZero | kDenormalsAreZero}) {
      const std::string where = caller.name + " flush=" + std::to_string(flush);
      Registers before{}, after{};
      const auto expectRegistersBack = [&](const std::string& call) {
        EXPECT_EQ(after.mxcsr, before.mxcsr) << where << ", " << call;
        EXPECT_EQ(after.x87, before.x87) << where << ", " << call;
      };
      for (std::size_t i = 0; i < x.size(); ++i) {
        const Scattering one = underCaller(caller, flush, before, after,
                                           [&] { return callvorel::scatter(x[i], m[i], nang); });
        expectRegistersBack("scatter");
        expectSameBits(one, want[i], where + ", scatter " + describe({x[i], m[i], nang}));
        EXPECT_EQ(one.theta, theta) << where;
      }
      const std::vector<Scattering> many = underCaller(
          caller, flush, before, after, [&] { return callvorel::scatterMany(x, m, nang, 2); });
      expectRegistersBack("scatterMany");
      for (std::size_t i = 0; i < x.size(); ++i)
        expectSameBits(many[i], want[i], where + ", scatterMany " + std::to_string(i));

      std::vector<float> qext(x.size()), s11(x.size() * theta.size());
      callvorel::BatchOutput out;
      out.qext = qext.data();
      out.s11 = s11.data();
      underCaller(caller, flush, before, after, [&] {
        callvorel::scatterManyInto(x, m, nang, out, 2);
        return 0;
      });
      expectRegistersBack("scatterManyInto");
      for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(bits(qext[i]), bits(want[i].qext)) << where << ", scatterManyInto " << i;
        for (std::size_t j = 0; j < theta.size(); ++j)
          ASSERT_EQ(bits(s11[i * theta.size() + j]), bits(want[i].s11[j])) << where << " " << i;
      }

      const std::vector<double> angles = underCaller(
          caller, flush, before, after, [&] { return callvorel::scatteringAngles(nang); });
      expectRegistersBack("scatteringAngles");
      EXPECT_EQ(angles, theta) << where;
    }
  }
#endif
}

// The batch: each sphere as scatter gives it, whatever the thread count.
class Batch : public ::testing::Test {
 protected:
  std::vector<float> x;
  std::vector<std::complex<float>> m;
  void SetUp() override {
    for (const Sphere& s : kSpheres) {
      x.push_back(s.x);
      m.push_back(s.m);
    }
    for (int i = 0; i < 40; ++i) {
      x.push_back(0.5f + 6.5f * static_cast<float>(i));
      m.push_back({1.33f + 0.001f * static_cast<float>(i), 1e-4f * static_cast<float>(i % 3)});
    }
  }
};

TEST_F(Batch, EachSphereAsScatterGivesIt) {
  const int nang = 13;
  for (unsigned threads : {1u, 2u, 3u, 8u, 0u, 64u}) {  // 64: more threads than spheres
    const std::vector<Scattering> many = callvorel::scatterMany(x, m, nang, threads);
    ASSERT_EQ(many.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      const Scattering one = callvorel::scatter(x[i], m[i], nang);
      EXPECT_EQ(many[i].theta, one.theta);
      expectSameBits(many[i], one,
                     "threads=" + std::to_string(threads) + " sphere " + std::to_string(i));
    }
  }
  // One index for all spheres.
  const std::vector<Scattering> shared = callvorel::scatterMany(x, {m.data(), 1}, nang, 4);
  for (std::size_t i = 0; i < x.size(); ++i)
    expectSameBits(shared[i], callvorel::scatter(x[i], m[0], nang),
                   "shared m, " + std::to_string(i));
}

TEST_F(Batch, IntoCallerArraysAsScatterMany) {
  const int nang = 7;
  const std::size_t n = x.size();
  const std::size_t A = static_cast<std::size_t>(callvorel::angleCount(nang));
  const std::vector<Scattering> want = callvorel::scatterMany(x, m, nang, 1);
  for (unsigned threads : {1u, 5u, 0u}) {
    std::vector<float> q(5 * n), table(5 * n * A);
    std::vector<std::complex<float>> amplitudes(2 * n * A);
    callvorel::BatchOutput out;
    out.qext = &q[0];
    out.qsca = &q[n];
    out.qabs = &q[2 * n];
    out.qbk = &q[3 * n];
    out.g = &q[4 * n];
    out.s1 = &amplitudes[0];
    out.s2 = &amplitudes[n * A];
    out.s11 = &table[0];
    out.s12 = &table[n * A];
    out.s33 = &table[2 * n * A];
    out.s34 = &table[3 * n * A];
    out.pol = &table[4 * n * A];
    callvorel::scatterManyInto(x, m, nang, out, threads);
    for (std::size_t i = 0; i < n; ++i) {
      Scattering got;
      got.qext = out.qext[i];
      got.qsca = out.qsca[i];
      got.qabs = out.qabs[i];
      got.qbk = out.qbk[i];
      got.g = out.g[i];
      const std::size_t a = i * A, b = (i + 1) * A;
      got.s1.assign(out.s1 + a, out.s1 + b);
      got.s2.assign(out.s2 + a, out.s2 + b);
      got.s11.assign(out.s11 + a, out.s11 + b);
      got.s12.assign(out.s12 + a, out.s12 + b);
      got.s33.assign(out.s33 + a, out.s33 + b);
      got.s34.assign(out.s34 + a, out.s34 + b);
      got.pol.assign(out.pol + a, out.pol + b);
      expectSameBits(got, want[i],
                     "threads=" + std::to_string(threads) + " sphere " + std::to_string(i));
    }
  }
  // Only what is asked for is stored.
  std::vector<float> pol(n * A, 7.0f);
  callvorel::BatchOutput only;
  only.pol = pol.data();
  callvorel::scatterManyInto(x, m, nang, only, 3);
  for (std::size_t i = 0; i < n; ++i)
    EXPECT_EQ(bits(pol[i * A + 1]), bits(want[i].pol[1])) << i;
  callvorel::scatterManyInto(x, m, nang, callvorel::BatchOutput{}, 2);
}

TEST_F(Batch, ChecksComeBeforeAnyWork) {
  std::vector<float> qext(x.size() + 2, 7.0f);
  callvorel::BatchOutput out;
  out.qext = qext.data();
  // An index count that is neither 1 nor one per sphere.
  EXPECT_THROW(callvorel::scatterManyInto(x, {m.data(), 2}, 5, out), std::invalid_argument);
  EXPECT_THROW(callvorel::scatterMany(x, {m.data(), m.size() - 1}, 5), std::invalid_argument);
  EXPECT_THROW(callvorel::scatterManyInto(x, m, 1001, out), LimitError);
  // Two spheres past the series limit at the end: the first of them is named, nothing computed.
  x.push_back(3.0e9f);
  m.push_back({1.5f, 0.0f});
  x.push_back(kInf);
  m.push_back({1.5f, 0.0f});
  try {
    callvorel::scatterManyInto(x, m, 5, out, 4);
    ADD_FAILURE() << "no LimitError";
  } catch (const LimitError& e) {
    EXPECT_EQ(std::string(e.what()), "sphere " + std::to_string(x.size() - 2) +
                                         ": the series for |m|x = 4.5e+09 is longer than the "
                                         "largest series length 150000");
  }
  for (float v : qext)
    ASSERT_EQ(v, 7.0f);
  // No spheres: no work, no error.
  EXPECT_TRUE(callvorel::scatterMany({}, {}, 5).empty());
  EXPECT_TRUE(callvorel::scatterMany({}, {m.data(), 1}, 5).empty());
}

}  // namespace
