// fieldCoefficients64: the coefficients of the field inside the sphere against a 40-digit
// calculation that solves the boundary conditions directly (tests/data/reference/
// field_reference.json, made by make_field_reference.py beside it), their limit m = 1, and a_n,
// b_n as coefficients64 gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "callvorel/scatter64.hpp"
#include "support/json_reader.hpp"

namespace {

using testing_support::JsonValue;
using Wide = long double;

// The worst error of the reference's terms, relative to the largest |value| of the sphere.
Wide worstError(const std::vector<std::complex<double>>& got, const JsonValue& want) {
  Wide largest = 0, worst = 0;
  // The first pass finds the scale before any error is measured. An error counts against the
  // sphere's largest term, not its own, so a term a million times smaller than the largest may be
  // off by a far greater share of itself.
  for (const JsonValue& pair : want.items)
    largest = std::max(largest,
                       std::abs(std::complex<Wide>(std::strtold(pair[0].text.c_str(), nullptr),
                                                   std::strtold(pair[1].text.c_str(), nullptr))));
  // The reference sets the length: terms the library gives beyond it are not compared, while a
  // series shorter than the reference makes got.at(k) throw.
  for (std::size_t k = 0; k < want.size(); ++k) {
    const std::complex<Wide> w(std::strtold(want[k][0].text.c_str(), nullptr),
                               std::strtold(want[k][1].text.c_str(), nullptr));
    // Widening a double to long double is exact, so the difference below holds the library's error
    // and not a second rounding to binary64.
    const std::complex<Wide> g(got.at(k).real(), got.at(k).imag());
    worst = std::max(worst, std::abs(g - w) / largest);
  }
  return worst;
}

TEST(FieldCoefficients, AgreeWithTheBoundaryConditionsAtFortyDigits) {
  const JsonValue doc = testing_support::readJsonFile(std::string(CALLVOREL_TEST_DATA) +
                                                      "/reference/field_reference.json");
  Wide worstC = 0, worstD = 0;
  for (const JsonValue& s : doc["spheres"].items) {
    const double x = std::strtod(s["x"].text.c_str(), nullptr);
    const std::complex<double> m(std::strtod(s["m"][0].text.c_str(), nullptr),
                                 std::strtod(s["m"][1].text.c_str(), nullptr));
    const callvorel::FieldCoefficients64 f = callvorel::fieldCoefficients64(x, m);
    // ASSERT leaves the test here, so a series of c that is too short is reported with its x
    // instead of as an exception from worstError.
    ASSERT_GE(f.c.size(), s["c"].size()) << "x = " << x;
    const Wide c = worstError(f.c, s["c"]), d = worstError(f.d, s["d"]);
    EXPECT_LT(c, 1e-13L) << "c_n, x = " << x << " m = " << m;
    EXPECT_LT(d, 1e-13L) << "d_n, x = " << x << " m = " << m;
    worstC = std::max(worstC, c);
    worstD = std::max(worstD, d);
  }
  std::printf("worst error, relative to the largest term: c_n %.2Le, d_n %.2Le\n", worstC, worstD);
}

// With m = 1 nothing sets the sphere apart from its surroundings, so the field inside is the
// incident one and each c_n and d_n is 1. Index k holds the term n = k + 1.
TEST(FieldCoefficients, AreOneWithoutASphereAndKeepTheScatteredCoefficients) {
  const callvorel::FieldCoefficients64 none = callvorel::fieldCoefficients64(5.0, {1.0, 0.0});
  for (std::size_t k = 0; k < none.c.size(); ++k) {
    EXPECT_NEAR(none.c[k].real(), 1.0, 1e-12) << "n = " << k + 1;
    EXPECT_NEAR(none.c[k].imag(), 0.0, 1e-12) << "n = " << k + 1;
    EXPECT_NEAR(none.d[k].real(), 1.0, 1e-12) << "n = " << k + 1;
    EXPECT_NEAR(none.d[k].imag(), 0.0, 1e-12) << "n = " << k + 1;
  }
  for (const std::complex<double> m : {std::complex<double>(1.5, 0.01), {1.33, 0.0}, {3.0, 2.0}}) {
    const callvorel::FieldCoefficients64 f = callvorel::fieldCoefficients64(40.0, m);
    const callvorel::Coefficients64 c = callvorel::coefficients64(40.0, m);
    ASSERT_EQ(f.a.size(), c.a.size());
    ASSERT_EQ(f.c.size(), c.a.size());
    for (std::size_t k = 0; k < c.a.size(); ++k) {
      // Comparing the bit patterns is stricter than ==, which takes 0.0 and -0.0 as equal.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(f.a[k].real()),
                std::bit_cast<std::uint64_t>(c.a[k].real()));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(f.b[k].imag()),
                std::bit_cast<std::uint64_t>(c.b[k].imag()));
    }
  }
}

TEST(FieldCoefficients, RefuseAFieldBeyondTheRangeOfBinary64) {
  // Bessel functions of the argument m x grow as e^(x Im m). At x = 600 that is e^600, about
  // 4e260, within binary64's 1.8e308; at x = 1000 it is e^1000, about 2e434, beyond it. The last
  // line shows that a_n and b_n of the same large sphere are still given.
  EXPECT_NO_THROW(callvorel::fieldCoefficients64(600.0, {1.5, 1.0}));
  EXPECT_THROW(callvorel::fieldCoefficients64(1000.0, {1.5, 1.0}), callvorel::LimitError);
  EXPECT_THROW(callvorel::fieldCoefficients64(5.0, {1.5, -0.1}), std::invalid_argument);
  EXPECT_NO_THROW(callvorel::coefficients64(1000.0, {1.5, 1.0}));
}

}  // namespace
