/*
 * Exercises vorel by comparing its efficiencies, g and amplitudes with an extended-precision
 * series, tabulated values, physical limits and exact symmetries, then probes its edges. Tests
 * that expect results go through runVorel, which seeds the in/out arguments, makes the call and
 * hands everything back in a VorelRun. The two limit tests call vorel directly, because there it
 * ends the program; that end is caught as a ProgramEnd exception while the standard streams are
 * captured. Amplitudes are indexed from 0 over 2*NANG-1 angles from 0 to 180 degrees, so the
 * element at NANG-1 is 90 degrees.
 */
#include "driver/vorel.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/reference_mie.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/series/program_series_length.hpp"
#include "support/test_support.hpp"

namespace driver {
namespace {

using namespace scattering;

using testing_support::CapturedFd;
using testing_support::CatchProgramEnd;
using testing_support::ProgramEnd;

// Holds what one call leaves behind. NANG is the count after the call, which vorel may have
// raised. The amplitude arrays live on the heap, so a run can be moved but not copied.
struct VorelRun {
  std::int32_t NANG;
  std::unique_ptr<AmplitudeArray> S_1 = std::make_unique<AmplitudeArray>();
  std::unique_ptr<AmplitudeArray> S_2 = std::make_unique<AmplitudeArray>();
  float Qext = 0, Qsca = 0, Qbk = 0, g = 0;
};

// Fills both amplitude arrays, Qsca and g with `start` before the call, so a test can tell written
// elements from untouched ones or show that the incoming values have no influence. Qext and Qbk go
// in as 0.
VorelRun runVorel(float x, Complex32 m, std::int32_t NANG, float start = 0.0f) {
  VorelRun r;
  r.NANG = NANG;
  r.S_1->fill({start, start});
  r.S_2->fill({start, start});
  r.Qsca = r.g = start;
  vorel(x, m, r.NANG, *r.S_1, *r.S_2, r.Qext, r.Qsca, r.Qbk, r.g);
  return r;
}

// Comparing bits is stricter than comparing floats: +0 and -0 differ, and a NaN equals itself when
// its payload matches.
std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

// `want` must not be zero. A NaN result gives a NaN error, which fails every EXPECT_LT, so it
// cannot slip through.
double relErr(double got, double want) {
  return std::fabs(got - want) / std::fabs(want);
}

// Each result against the extended-precision series, at the 0, 45, 90, 135, 180 degree grid.
void expectMatchesReference(float x, Complex32 m, double tolerance) {
  const VorelRun r = runVorel(x, m, 3);
  // The reference gets the term count N that seriesLength gives for this x and |m|x, with the
  // products formed in binary64, so its sum is cut at that N and not by a rule of its own.
  const SeriesLength len = seriesLength(
      x, scaledModulus<NaNOrder::Ordered>(Complex64{double(m.re) * x, double(m.im) * x}));
  const reference::MieResult ref =
      reference::mie(x, reference::Cplx(m.re, m.im), len.N, {0, 45, 90, 135, 180});
  const std::string where =
      "x=" + std::to_string(x) + " m=(" + std::to_string(m.re) + "," + std::to_string(m.im) + ")";
  EXPECT_LT(relErr(r.Qext, double(ref.Qext)), tolerance) << where;
  EXPECT_LT(relErr(r.Qsca, double(ref.Qsca)), tolerance) << where;
  EXPECT_LT(relErr(r.Qbk, double(ref.Qbk)), tolerance) << where;
  EXPECT_LT(relErr(r.g, double(ref.g)), tolerance) << where;
  for (int j = 0; j < 5; ++j) {
    const double scale = std::abs(ref.S1[0]);  // the forward peak sets the scale of the errors
    EXPECT_LT(std::abs(std::complex<double>((*r.S_1)[j].re, (*r.S_1)[j].im) -
                       std::complex<double>(ref.S1[j])) /
                  scale,
              tolerance)
        << where << " j=" << j;
    EXPECT_LT(std::abs(std::complex<double>((*r.S_2)[j].re, (*r.S_2)[j].im) -
                       std::complex<double>(ref.S2[j])) /
                  scale,
              tolerance)
        << where << " j=" << j;
  }
}

TEST(Vorel, AgreesWithExtendedPrecisionSeries) {
  // The cases run from x = 0.5 to 100 and include non-absorbing and strongly absorbing spheres, a
  // real part below 1, and |m| of about 14.
  const struct {
    float x;
    Complex32 m;
  } cases[] = {{0.5f, {1.5f, 0.0f}},   {5.0f, {1.5f, 0.0f}},     {12.566f, {2.0f, 1.0f}},
               {30.0f, {1.5f, 0.01f}}, {100.0f, {1.33f, 1e-8f}}, {3.7f, {0.3f, 3.5f}},
               {20.0f, {10.0f, 10.0f}}};
  for (const auto& c : cases)
    expectMatchesReference(c.x, c.m, 2e-5);
}

TEST(Vorel, LargeSpheresAgreeWithHighPrecisionValues) {
  // Values of a high-precision calculation; each must agree to about half a unit of the last of
  // the five digits the report prints.
  const VorelRun glass = runVorel(1000.0f, {1.5f, 0.0f}, 2);
  EXPECT_NEAR(glass.Qext, 2.01394, 1e-4);
  EXPECT_NEAR(glass.g, 0.827882, 1e-4);
  EXPECT_NEAR(glass.Qbk, 10.3031, 1e-3);
  const VorelRun drop = runVorel(300.0f, {1.33f, 1e-8f}, 2);
  EXPECT_NEAR(drop.Qbk, 1.0436, 1e-4);
}

TEST(Vorel, RecurrenceStartIsHighEnough) {
  // Starting the downward recurrence much higher must not move D_n where the series reads it.
  const Complex64 mx = {1.5 * 1000.0, 0.01 * 1000.0};
  const SeriesLength len = seriesLength(1000.0f, scaledModulus<NaNOrder::Ordered>(mx));
  // The longer run starts at NSTART + 20000, so the highest index needs NSTART + 20001 elements.
  auto D = std::make_unique<Complex64[]>(len.NSTART + 20001);
  auto Dfar = std::make_unique<Complex64[]>(len.NSTART + 20001);
  logDerivativeDownward<NaNOrder::Ordered>(mx, len.NSTART, D.get());
  logDerivativeDownward<NaNOrder::Ordered>(mx, len.NSTART + 20000, Dfar.get());
  for (std::int32_t n = 1; n <= len.N; ++n) {
    // The error is relative where |D_n| exceeds 1 and absolute below that, so a D_n near zero does
    // not inflate it.
    const double scale = std::max(1.0, std::hypot(Dfar[n].re, Dfar[n].im));
    EXPECT_LT(std::hypot(D[n].re - Dfar[n].re, D[n].im - Dfar[n].im) / scale, 1e-14) << n;
  }
}

TEST(Vorel, PhysicalLimits) {
  // Rayleigh limit: Qsca = (8/3) x^4 |L|^2 and Qext = 4 x Im L + Qsca, L = (m^2-1)/(m^2+2).
  {
    const float x = 0.01f;
    const std::complex<double> m(1.5, 0.1);
    const std::complex<double> L = (m * m - 1.0) / (m * m + 2.0);
    const VorelRun r = runVorel(x, {1.5f, 0.1f}, 2);
    EXPECT_LT(relErr(r.Qsca, 8.0 / 3.0 * std::pow(x, 4) * std::norm(L)), 1e-3);
    // Qsca is left out of the expected value: here 4 x Im L is about 2e-3 and Qsca about 2.4e-9,
    // far below the tolerance.
    EXPECT_LT(relErr(r.Qext, 4.0 * x * L.imag()), 1e-3);
    EXPECT_NEAR(r.g, 0.0, 1e-3);
  }
  // A non-absorbing sphere extinguishes only by scattering.
  for (float x : {0.3f, 3.0f, 30.0f, 300.0f}) {
    const VorelRun r = runVorel(x, {1.33f, 0.0f}, 2);
    EXPECT_LT(relErr(r.Qext, r.Qsca), 2e-5) << x;
  }
  // Large spheres approach the extinction paradox value 2.
  const VorelRun big = runVorel(9.0e4f, {1.5f, 0.01f}, 2);
  // With |m| near 1.5, |m|x is about 135000, still under the limit of 150000 at which vorel stops.
  EXPECT_NEAR(big.Qext, 2.0, 0.01);
}

TEST(Vorel, SymmetriesAtZeroAndHalfTurnHoldExactly) {
  for (float x : {0.7f, 5.0f, 123.4f}) {
    // Seven angles up to 90 degrees give 13 in all, so index 0 is 0 degrees and index 12 is 180.
    const VorelRun r = runVorel(x, {1.5f, 0.02f}, 7);
    const auto& S1 = *r.S_1;
    const auto& S2 = *r.S_2;
    EXPECT_EQ(bits(S1[0].re), bits(S2[0].re)) << x;
    EXPECT_EQ(bits(S1[0].im), bits(S2[0].im)) << x;
    EXPECT_EQ(bits(S2[12].re), bits(-S1[12].re)) << x;
    EXPECT_EQ(bits(S2[12].im), bits(-S1[12].im)) << x;
  }
}

TEST(Vorel, AngleCountFloorAndUntouchedElements) {
  const float sentinel = 12345.0f;
  // Counts below 2 are raised to 2, which gives 2*2-1 = 3 amplitudes: indices 0 to 2 are written
  // and everything from 3 on must keep the sentinel.
  for (std::int32_t nang : {1, 0, -5}) {
    VorelRun r = runVorel(2.0f, {1.5f, 0.0f}, nang, sentinel);
    EXPECT_EQ(r.NANG, 2) << nang;
    for (int j = 0; j < 3; ++j)
      EXPECT_NE((*r.S_1)[j].re, sentinel) << nang;
    for (int j = 3; j < kAmplitudeCapacity; ++j) {
      ASSERT_EQ((*r.S_1)[j].re, sentinel) << nang << " j=" << j;
      ASSERT_EQ((*r.S_2)[j].im, sentinel) << nang << " j=" << j;
    }
  }
  // The largest permitted count is accepted unchanged; one more stops the program, as
  // AngleLimitStopsBeforeAnything checks.
  VorelRun full = runVorel(2.0f, {1.5f, 0.0f}, MXNANG);
  EXPECT_EQ(full.NANG, MXNANG);
}

TEST(Vorel, ResultsDoNotDependOnWhatWasPassedInOrOnEarlierCalls) {
  const VorelRun a = runVorel(8.0f, {1.33f, 0.001f}, 5, 0.0f);
  // A larger sphere with more angles runs in between, so state kept from one call to the next
  // would show up in the second result.
  runVorel(500.0f, {2.0f, 1.0f}, 100);
  const VorelRun b = runVorel(8.0f, {1.33f, 0.001f}, 5, -7.5f);
  EXPECT_EQ(bits(a.Qsca), bits(b.Qsca));
  EXPECT_EQ(bits(a.g), bits(b.g));
  EXPECT_EQ(bits(a.Qext), bits(b.Qext));
  EXPECT_EQ(bits(a.Qbk), bits(b.Qbk));
  for (int j = 0; j < 9; ++j)
    EXPECT_EQ(bits((*a.S_1)[j].im), bits((*b.S_1)[j].im)) << j;
}

TEST(Vorel, DegenerateSizes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // x = 0: two terms of quotients by zero.
  const VorelRun zero = runVorel(0.0f, {1.5f, 0.0f}, 2);
  EXPECT_TRUE(std::isnan(zero.Qext) && std::isnan(zero.Qsca) && std::isnan(zero.Qbk) &&
              std::isnan(zero.g));
  EXPECT_TRUE(std::isnan((*zero.S_1)[0].re));
  // x < 0: no terms; zero sums, g = 0/0, amplitudes (0, 0).
  const VorelRun negative = runVorel(-1.0f, {1.5f, 0.0f}, 2, 9.0f);
  // Qsca and the amplitudes went in as 9, so the zeros found there were written by vorel.
  EXPECT_EQ(negative.Qext, 0.0f);
  EXPECT_EQ(negative.Qsca, 0.0f);
  EXPECT_EQ(negative.Qbk, 0.0f);
  EXPECT_TRUE(std::isnan(negative.g));
  for (int j = 0; j < 3; ++j)
    EXPECT_EQ((*negative.S_1)[j], (Complex32{0.0f, 0.0f}));
  // x not a number: as for x < 0, but the normalisation by x gives NaN.
  const VorelRun notANumber = runVorel(nan, {1.5f, 0.0f}, 2);
  EXPECT_TRUE(std::isnan(notANumber.Qext) && std::isnan(notANumber.Qsca));
  EXPECT_EQ((*notANumber.S_2)[2], (Complex32{0.0f, 0.0f}));
  // An index with an infinite part: |mx| is NaN, every result NaN.
  const VorelRun infinite = runVorel(2.0f, {std::numeric_limits<float>::infinity(), 0.0f}, 2);
  EXPECT_TRUE(std::isnan(infinite.Qext) && std::isnan(infinite.g));
}

TEST(Vorel, AngleLimitStopsBeforeAnything) {
  // The catcher must exist before the call, since it lets the test outlive the program's end and
  // read the exit status.
  CatchProgramEnd catcher;
  CapturedFd err(2), out(1);
  std::int32_t nang = MXNANG + 1;
  AmplitudeArray S_1, S_2;
  float Qext = 0, Qsca = 0, Qbk = 0, g = 0;
  try {
    vorel(1.0f, {1.5f, 0.0f}, nang, S_1, S_2, Qext, Qsca, Qbk, g);
    FAIL() << "vorel returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  // The rejected count is left as passed, and nothing reaches standard output.
  EXPECT_EQ(nang, MXNANG + 1);
  EXPECT_EQ(err.text(), "***Error: NANG &gt; MXNANG in vorel\r\n");
  EXPECT_EQ(out.text(), "");
}

TEST(Vorel, SeriesLimitWritesItsRecordAndStops) {
  // The number in the record has 15 significant digits, so its decimals shrink as it grows:
  // 149985.996093750 has nine, 4500000000.00000 has five. The second case also lies beyond the
  // 32-bit integer range, and must still be reported as too large.
  const struct {
    float x;
    Complex32 m;
    const char* record;
  } cases[] = {
      {14998.6f, {10.0f, 0.0f}, " Error: NMX &gt; NMXX=  150000  for |m|x=  149985.996093750\r\n"},
      {3.0e9f, {1.5f, 0.0f}, " Error: NMX &gt; NMXX=  150000  for |m|x=  4500000000.00000\r\n"},
  };
  for (const auto& c : cases) {
    CatchProgramEnd catcher;
    CapturedFd err(2);
    std::int32_t nang = 2;
    AmplitudeArray S_1, S_2;
    float Qext = 0, Qsca = 0, Qbk = 0, g = 0;
    try {
      vorel(c.x, c.m, nang, S_1, S_2, Qext, Qsca, Qbk, g);
      FAIL() << "vorel returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
    }
    EXPECT_EQ(err.text(), c.record);
  }
  // NMX = 150000 itself runs.
  const VorelRun atLimit = runVorel(14998.5f, {10.0f, 0.0f}, 2);
  // Here |m|x is 149985, just below the 149985.996 that stops the program above, so the two cases
  // pin the limit from both sides.
  EXPECT_TRUE(std::isfinite(atLimit.Qext));
}

}  // namespace
}  // namespace driver
