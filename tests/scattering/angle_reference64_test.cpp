// The binary64 amplitudes and matrix elements where their sums cancel, against a high-precision
// calculation at the same binary64 cosines (tests/data/reference/angle_reference.json, made by
// make_angle_reference.py beside it): the forward diffraction peak and the angles near 180 degrees
// of spheres up to x = 5e4, spheres at m = 1 + 1e-8 and 1 + 1e-8i, spheres with |m - 1| from 0.03
// to 0.07, and x = 1e6 on the grid of 1999 angles. Every value is held to a
// few times the sum of its floor (its change when x, m or the angle moves by one ulp) and the
// condition of its series (its change when each binary64 term moves by one ulp). The worst ratio
// of each quantity is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "support/json_reader.hpp"
#include "support/reference_record.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::binary64;
using testing_support::JsonValue;
using testing_support::Record;
using testing_support::wide;
using testing_support::wideComplex;
using Wide = testing_support::Wide;

// How many times its floor plus its condition a value may be off. In the forward peak the
// rounding of the recurrence of pi_n grows about as the square root of the number of terms:
// the worst ratios are 5.4 at x = 1e3, 12 at 1e4 and 64 at 5e4 (the coefficients a_n, b_n of the
// absorbing sphere give about a third of it).
constexpr double kFloors = 16.0;
constexpr double kFloorsAtLargestPeak = 80.0;
constexpr double kLargestPeakSize = 5e4;

// The huge sphere of the table, held by its own test on the grid of 1999 angles.
constexpr double kHugeSize = 1e6;

// Spheres within this of m = 1 take their coefficients from the difference forms of a_n and b_n,
// which are themselves a few times their floor: S11 of x = 100, m = 1 + 1e-8i at 30 degrees is 43
// times its floor plus condition (S1 within 0.02 of it, S2 at 90 degrees within 12).
constexpr double kNearOne = 1e-6;
constexpr double kFloorsNearOne = 64.0;

const JsonValue& reference() {
  static const JsonValue doc = testing_support::readJsonFile(std::string(CALLVOREL_TEST_DATA) +
                                                             "/reference/angle_reference.json");
  return doc;
}

double distance(std::complex<double> got, const JsonValue& want) {
  const std::complex<Wide> w = wideComplex(want);
  return static_cast<double>(std::abs(std::complex<Wide>(got.real(), got.imag()) - w));
}

double distance(double got, const JsonValue& want) {
  return static_cast<double>(std::fabs(static_cast<Wide>(got) - wide(want)));
}

TEST(AngleReference64, PeaksBackwardAnglesAndNearlyMatchedSpheresAtTheirFloor) {
  const JsonValue& spheres = reference()["spheres"];
  ASSERT_GE(spheres.size(), 10u);
  Record record;
  std::size_t held = 0;
  for (const JsonValue& s : spheres.items) {
    const double x = binary64(s["x"]);
    const std::complex<double> m = {binary64(s["m_re"]), binary64(s["m_im"])};
    if (x >= kHugeSize) continue;
    const std::string where =
        "x=" + s["x"].text + " m=" + s["m_re"].text + "+" + s["m_im"].text + "i";
    const JsonValue& angles = s["angles"];
    std::vector<double> mu;
    for (const JsonValue& a : angles.items)
      mu.push_back(binary64(a["mu"]));
    const callvorel::Scattering64 r = callvorel::scatter64(x, m, callvorel::anglesFromCosines(mu));
    const double allowed = x >= kLargestPeakSize          ? kFloorsAtLargestPeak
                           : std::abs(m - 1.0) < kNearOne ? kFloorsNearOne
                                                          : kFloors;
    for (std::size_t j = 0; j < mu.size(); ++j) {
      const JsonValue& a = angles[j];
      const std::string at = where + " theta=" + a["theta_deg"].text;
      auto hold = [&](const char* name, double err) {
        const std::string n = name;
        // A bound of 0 (S12 and S34 at 0 and 180 degrees, exactly 0) asks for exactly 0.
        const double bound = binary64(a[n + "_floor"]) + binary64(a[n + "_condition"]);
        record.add(n + " (of its floor)", err == 0.0 ? 0.0 : err / bound, allowed, at);
      };
      hold("s1", distance(r.s1[j], a["s1"]));
      hold("s2", distance(r.s2[j], a["s2"]));
      hold("s11", distance(r.s11[j], a["s11"]));
      hold("s12", distance(r.s12[j], a["s12"]));
      hold("s33", distance(r.s33[j], a["s33"]));
      hold("s34", distance(r.s34[j], a["s34"]));
      hold("s12_s11", distance(r.s12[j] / r.s11[j], a["s12_s11"]));
      hold("s34_s11", distance(r.s34[j] / r.s11[j], a["s34_s11"]));
      ++held;
    }
  }
  EXPECT_GE(held, 150u);
  record.print();
}

// The forward peak relative to its height, as a phase function is read: within 1e-13 of the
// largest S11 at every angle (the recurrences in mu were off by 3e-12 of it at x = 1e3, 8e-11 at
// 1e4 and 5e-10 at 5e4).
TEST(AngleReference64, ForwardPeakWithinAFractionOfItsHeight) {
  constexpr double kOfPeak = 1e-13;
  for (const JsonValue& s : reference()["spheres"].items) {
    const double x = binary64(s["x"]);
    if (x < 1e3 || x >= kHugeSize) continue;
    const std::complex<double> m = {binary64(s["m_re"]), binary64(s["m_im"])};
    const JsonValue& angles = s["angles"];
    std::vector<double> mu;
    Wide peak = 0;
    for (const JsonValue& a : angles.items) {
      mu.push_back(binary64(a["mu"]));
      peak = std::max(peak, wide(a["s11"]));
    }
    const callvorel::Scattering64 r = callvorel::scatter64(x, m, callvorel::anglesFromCosines(mu));
    for (std::size_t j = 0; j < mu.size(); ++j)
      EXPECT_LE(distance(r.s11[j], angles[j]["s11"]) / static_cast<double>(peak), kOfPeak)
          << "x=" << s["x"].text << " theta=" << angles[j]["theta_deg"].text;
  }
}

// x = 1e6 on the grid of 1999 angles: S11 within 1e-9 of the reference at nine of them, at the
// grid's own cosines.
TEST(AngleReference64, HugeSphereOnTheGridOf1999Angles) {
  constexpr int kNang = 1000;
  constexpr double kRelative = 1e-9;
  for (const JsonValue& s : reference()["spheres"].items) {
    const double x = binary64(s["x"]);
    if (x < kHugeSize) continue;
    const std::complex<double> m = {binary64(s["m_re"]), binary64(s["m_im"])};
    callvorel::Scattering64 r;
    try {
      r = callvorel::scatter64(x, m, callvorel::angleGrid(kNang));
    } catch (const callvorel::LimitError& e) {
      GTEST_SKIP() << "x = " << s["x"].text << " is beyond this build's series: " << e.what();
    }
    for (const JsonValue& a : s["angles"].items) {
      const auto j = static_cast<std::size_t>(a["grid_index"].number);
      ASSERT_EQ(r.mu[j], binary64(a["mu"])) << "grid angle " << j;
      EXPECT_LE(distance(r.s11[j], a["s11"]) / static_cast<double>(wide(a["s11"])), kRelative)
          << "x=" << s["x"].text << " theta=" << a["theta_deg"].text;
    }
    return;
  }
  FAIL() << "no sphere of x >= " << kHugeSize << " in the reference";
}

}  // namespace
