// The binary64 efficiencies of large spheres (x = 1e3 to 1.3e5, and beyond where the library
// takes them) against high-precision values at the same binary64 inputs, each held in units of
// its floor: the value's change when x, Re m or Im m moves by one ulp, plus half an ulp of the
// value (tests/data/reference/large_sphere_reference.json, made by make_large_sphere_reference.py
// beside it).
//
// Each value is held within kFloors floors, plus what the coefficients' rounding leaves. Where
// the plain upward recurrences of psi_n and chi_n run (the series of the sphere lanes), a_n and
// b_n drift by about sqrt(n) ulps near n = x, which moves the sums of Qext, Qsca and Qabs by up
// to about sqrt(x) ulps of the value (g by less, as its two sums move together), and Qbk's
// alternating sum, whose terms add up to about x times the result, by up to about x ulps. Where
// their rounding is carried (the longer series) that drift is gone: Qext, Qsca, Qabs and g are
// held to kFloors alone, and Qbk to the random walk of each term's own rounding through its sum,
// about sqrt(x) ulps of the terms, x times the value. The sums themselves are summed without
// loss (compensated): a plain binary64 sum of g loses up to about 370 floors here.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "callvorel/scatter.hpp"
#include "callvorel/scatter64.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/series/sphere_source.hpp"
#include "support/json_reader.hpp"
#include "support/reference_record.hpp"

namespace {

using testing_support::binary64;
using testing_support::JsonValue;
using testing_support::Record;
using testing_support::wide;
using Wide = testing_support::Wide;

constexpr double kFloors = 4.0;   // the allowance in floors
constexpr double kUlp = 0x1p-52;  // the relative spacing of binary64 at 1

// Qbk of a carried series: its terms' rounding in units of the value's relative spacing, per
// sqrt(x) (measured up to 6.6, at x = 1.3e5, m = 1.5 + 0.01i; the plain recurrences give 60).
constexpr double kCarriedBackwardWalk = 16.0;

// Whether the library carries the rounding of psi_n(x) and chi_n(x) for x and m.
bool carried(double x, std::complex<double> m) {
  return scattering::takesCarriedRecurrences(
      scattering::sphereSize64(x, {m.real(), m.imag()}).length.NSTART);
}

// The drift of the coefficients at size x in units of the value's relative spacing.
double driftUlps(const std::string& quantity, double x, bool carried) {
  if (carried) return quantity == "qbk" ? kCarriedBackwardWalk * std::sqrt(x) : 0.0;
  if (quantity == "qbk") return x;
  if (quantity == "g") return 0.2 * std::sqrt(x);
  return std::sqrt(x);
}

struct Values {
  double qext, qsca, qabs, qbk, g;
  double of(const std::string& q) const {
    const std::map<std::string, double> v = {
        {"qext", qext}, {"qsca", qsca}, {"qabs", qabs}, {"qbk", qbk}, {"g", g}};
    return v.at(q);
  }
};

constexpr double kForward[] = {1.0};  // one angle: the efficiencies are summed on their own

const char* const kQuantities[] = {"qext", "qsca", "qabs", "qbk", "g"};

JsonValue reference() {
  return testing_support::readJsonFile(std::string(CALLVOREL_TEST_DATA) +
                                       "/reference/large_sphere_reference.json");
}

std::string nameOf(const JsonValue& s) {
  return "x=" + s["x"].text + " m=" + s["m_re"].text + "+" + s["m_im"].text + "i";
}

// The sphere's efficiencies from scatter64, or none (and a line that says so) when the sphere is
// beyond the library's binary64 limit.
std::optional<Values> efficienciesOf(const JsonValue& s) {
  const double x = binary64(s["x"]);
  const std::complex<double> m = {binary64(s["m_re"]), binary64(s["m_im"])};
  try {
    const callvorel::Scattering64 r =
        callvorel::scatter64(x, m, callvorel::anglesFromCosines(kForward));
    return Values{r.qext, r.qsca, r.qabs, r.qbk, r.g};
  } catch (const callvorel::LimitError&) {
    std::printf("%s: beyond the binary64 limit, not held\n", nameOf(s).c_str());
    return std::nullopt;
  }
}

TEST(LargeSphereReference64, EfficienciesWithinTheirFloorsAndTheCoefficientDrift) {
  const JsonValue doc = reference();
  Record record;
  int computed = 0, carriedCount = 0;
  for (const JsonValue& s : doc["spheres"].items) {
    const std::string where = nameOf(s);
    const std::optional<Values> got = efficienciesOf(s);
    if (!got) continue;
    const double x = binary64(s["x"]);
    const bool carries = carried(x, {binary64(s["m_re"]), binary64(s["m_im"])});
    carriedCount += carries ? 1 : 0;
    ++computed;
    for (const std::string q : kQuantities) {
      const Wide want = wide(s[q]);
      const double floor = binary64(s[q + "_floor"]);
      const double value = got->of(q);
      if (want == 0) {  // Qabs of a lossless sphere
        EXPECT_EQ(value, 0.0) << q << " at " << where;
        continue;
      }
      const double error = static_cast<double>(std::fabs(static_cast<Wide>(value) - want));
      const double drift = driftUlps(q, x, carries) * kUlp * static_cast<double>(std::fabs(want));
      record.add(q + " (floors)", error / floor, kFloors + drift / floor, where);
    }
  }
  EXPECT_GE(computed, 15);
  EXPECT_GE(carriedCount, 8);  // x = 1e4 at m = 2 + 1i, and every sphere from 1.9e4 on
  record.print();
}

// The 20-digit values at x = 1e5 and 1e6, each within its relative bound (at m = 1.33 + 1e-8i,
// x = 1e6 those of Qabs and Qbk twice their floor, which lies above the others); spheres beyond
// the library's binary64 limit are reported and left.
TEST(LargeSphereReference64, GivenValuesWithinTheirBounds) {
  const JsonValue doc = reference();
  Record record;
  for (const JsonValue& s : doc["given"].items) {
    const std::optional<Values> got = efficienciesOf(s);
    if (!got) continue;
    for (const std::string q : kQuantities) {
      const std::string own = q + "_bound";  // qbk's, and any other of the sphere's own
      const double bound = binary64(s[s.has(own) ? own : "bound"]);
      record.add(q, testing_support::relative(got->of(q), wide(s[q])), bound, nameOf(s));
    }
  }
  record.print();
}

// The batch gives every sphere of the table the bits of the single call, whether its series runs
// in the sphere lanes (x = 1e3, 1e4) or alone.
TEST(LargeSphereReference64, BatchGivesTheBitsOfTheSingleCall) {
  const JsonValue doc = reference();
  std::vector<double> x;
  std::vector<std::complex<double>> m;
  for (const JsonValue& s : doc["spheres"].items) {
    const double xs = binary64(s["x"]);
    const std::complex<double> ms = {binary64(s["m_re"]), binary64(s["m_im"])};
    if (xs <= 2e4) {
      x.push_back(xs);
      m.push_back(ms);
    }
  }
  ASSERT_GE(x.size(), 8u);
  const callvorel::AngleSet angles = callvorel::anglesFromCosines(kForward);
  const std::size_t n = x.size();
  std::vector<double> qext(n), qsca(n), qabs(n), qbk(n), g(n);
  callvorel::BatchOutput64 out;
  out.qext = qext.data();
  out.qsca = qsca.data();
  out.qabs = qabs.data();
  out.qbk = qbk.data();
  out.g = g.data();
  callvorel::scatterMany64Into(x, m, angles, out, 2);
  for (std::size_t i = 0; i < n; ++i) {
    const callvorel::Scattering64 one = callvorel::scatter64(x[i], m[i], angles);
    EXPECT_EQ(qext[i], one.qext) << x[i];
    EXPECT_EQ(qsca[i], one.qsca) << x[i];
    EXPECT_EQ(qabs[i], one.qabs) << x[i];
    EXPECT_EQ(qbk[i], one.qbk) << x[i];
    EXPECT_EQ(g[i], one.g) << x[i];
  }
}

}  // namespace
