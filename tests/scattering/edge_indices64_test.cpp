// The indices that are not an ordinary sphere's: m = 1 (no sphere: exact zeros), m = 0 (refused,
// with the way to ask for a conductor), the perfect conductor (alone and as a layered sphere's
// core), and the spheres of the difference forms in a batch, each with its single call's bits.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "callvorel/fields64.hpp"
#include "callvorel/layered.hpp"
#include "callvorel/scatter64.hpp"
#include "support/result_words64.hpp"

namespace {

using C = std::complex<double>;
const C kConductor = callvorel::kPerfectConductor;

TEST(SpecialIndices64, IndexOneGivesExactZerosAndNoAsymmetry) {
  for (const double x : {1e-8, 1e-3, 1.0, 100.0, 1e4}) {
    const std::string where = "x=" + std::to_string(x);
    const callvorel::Scattering64 s = callvorel::scatter64(x, 1.0, callvorel::angleGrid(4));
    EXPECT_EQ(s.qext, 0.0) << where;
    EXPECT_EQ(s.qsca, 0.0) << where;
    EXPECT_EQ(s.qabs, 0.0) << where;
    EXPECT_EQ(s.qbk, 0.0) << where;
    // g = <cos theta> of light that is not scattered: NaN, as for any sphere whose Qsca is 0.
    EXPECT_TRUE(std::isnan(s.g)) << where;
    for (std::size_t j = 0; j < s.s11.size(); ++j) {
      EXPECT_EQ(std::abs(s.s1[j]), 0.0) << where;
      EXPECT_EQ(std::abs(s.s2[j]), 0.0) << where;
    }
    const callvorel::Coefficients64 c = callvorel::coefficients64(x, 1.0);
    for (std::size_t n = 0; n < c.a.size(); ++n) {
      ASSERT_EQ(std::abs(c.a[n]), 0.0) << where << " n=" << n + 1;
      ASSERT_EQ(std::abs(c.b[n]), 0.0) << where << " n=" << n + 1;
    }
  }
}

// The message of each refusal of m = 0 names the conductor's index.
void expectRefusedWithConductor(const std::function<void()>& call, const std::string& where) {
  try {
    call();
    ADD_FAILURE() << where << ": m = 0 was computed";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("kPerfectConductor"), std::string::npos)
        << where << ": " << e.what();
  }
}

TEST(SpecialIndices64, ZeroIndexIsRefusedEverywhereWithTheConductorsName) {
  const std::vector<double> x = {1.0, 2.0};
  const std::vector<C> zero = {0.0}, layers = {0.0, 1.5};
  std::vector<double> qext(2);
  callvorel::BatchOutput64 out;
  out.qext = qext.data();
  expectRefusedWithConductor([] { callvorel::scatter64(1.0, 0.0, callvorel::angleGrid(2)); },
                             "scatter64");
  expectRefusedWithConductor([] { callvorel::coefficients64(1.0, 0.0); }, "coefficients64");
  expectRefusedWithConductor(
      [&] { callvorel::scatterMany64Into(x, zero, callvorel::angleGrid(2), out); }, "batch");
  expectRefusedWithConductor([&] { callvorel::coefficientsLayered64(x, layers); }, "layered core");
}

TEST(SpecialIndices64, PerfectConductorIsTheLimitOfLargeIndexAndDoesNotAbsorb) {
  // The conductor's b_n is near that of a large m once |m| x >> 2n+1: x from 0.5.
  for (const double x : {0.5, 3.0, 10.0}) {
    const std::string where = "x=" + std::to_string(x);
    const callvorel::Scattering64 s = callvorel::scatter64(x, kConductor, callvorel::angleGrid(3));
    EXPECT_EQ(s.qabs, 0.0) << where;
    EXPECT_NEAR(s.qext, s.qsca, 1e-14 * s.qsca) << where;
    // |m| = 1e4 sqrt 2 is 1e-4-close to the conductor (the distance falls as 1/|m|).
    const callvorel::Coefficients64 c = callvorel::coefficients64(x, kConductor);
    const callvorel::Coefficients64 far = callvorel::coefficients64(x, {1e4, 1e4});
    for (std::size_t n = 0; n < 2; ++n) {
      EXPECT_LT(std::abs(c.a[n] - far.a[n]), 2e-3 * std::abs(c.a[n])) << where;
      EXPECT_LT(std::abs(c.b[n] - far.b[n]), 2e-3 * std::abs(c.b[n])) << where;
    }
  }
}

TEST(SpecialIndices64, ConductingCoreUnderAShellOfTheMediumIsTheConductorAlone) {
  const std::vector<double> x = {2.0, 3.5};
  const std::vector<C> m = {kConductor, 1.0};
  const callvorel::Coefficients64 layered = callvorel::coefficientsLayered64(x, m);
  const callvorel::Coefficients64 alone = callvorel::coefficients64(2.0, kConductor);
  for (std::size_t n = 0; n < alone.a.size(); ++n) {
    EXPECT_LT(std::abs(layered.a[n] - alone.a[n]), 1e-14) << "n=" << n + 1;
    EXPECT_LT(std::abs(layered.b[n] - alone.b[n]), 1e-14) << "n=" << n + 1;
  }
  // A coated conductor is the limit of a core of large index too.
  const std::vector<C> coated = {kConductor, {1.5, 0.1}}, nearly = {{1e4, 1e4}, {1.5, 0.1}};
  const callvorel::Coefficients64 c = callvorel::coefficientsLayered64(x, coated);
  const callvorel::Coefficients64 d = callvorel::coefficientsLayered64(x, nearly);
  EXPECT_LT(std::abs(c.a[0] - d.a[0]), 2e-3 * std::abs(c.a[0]));
  EXPECT_LT(std::abs(c.b[0] - d.b[0]), 2e-3 * std::abs(c.b[0]));
  // In a layered batch a conducting core runs outside the lanes, with its single call's bits.
  const std::vector<double> xs = {2.0, 3.5, 1.0, 2.0, 2.0, 3.5, 0.5, 4.0, 1.0, 3.0};
  const std::vector<C> ms = {kConductor, 1.0,        {1.5, 0.1}, 1.33,       kConductor,
                             {1.5, 0.1}, {2.0, 1.0}, {1.2, 0.0}, {1.5, 0.0}, {1.4, 0.01}};
  std::vector<double> qext(5), g(5);
  callvorel::BatchOutput64 out;
  out.qext = qext.data();
  out.g = g.data();
  callvorel::scatterManyLayered64Into(xs, ms, 2, callvorel::angleGrid(2), out);
  for (std::size_t i = 0; i < 5; ++i) {
    const callvorel::Scattering64 one = callvorel::scatterLayered64(
        std::span(xs).subspan(2 * i, 2), std::span(ms).subspan(2 * i, 2), callvorel::angleGrid(2));
    EXPECT_EQ(qext[i], one.qext) << "layered sphere " << i;
    EXPECT_EQ(g[i], one.g) << "layered sphere " << i;
  }
  // Only the core may conduct, and the fields are not computed for a conductor.
  EXPECT_THROW(callvorel::coefficientsLayered64(x, std::vector<C>{1.5, kConductor}),
               std::invalid_argument);
  const std::vector<double> point = {0.0, 0.0, 3.0};
  EXPECT_THROW(callvorel::fields64(2.0, kConductor, point), std::invalid_argument);
}

TEST(SpecialIndices64, EverySphereOfABatchHasTheBitsOfItsSingleCall) {
  // Small spheres, indices near 1 (both sides of each switch), m = 1, conductors and ordinary
  // spheres, mixed so that the ordinary ones fill sphere lanes around the others.
  const std::vector<double> x = {1e-6, 0.99, 1.01, 5.0, 300.0, 2.0, 0.5, 40.0, 7.0, 1e-3, 60.0};
  const std::vector<C> m = {{1.5, 0.1}, 1.5,        1.5,         {1.0, 1e-8}, 1.05,       1.0,
                            kConductor, kConductor, {1.21, 0.0}, {1e4, 1e4},  {1.19, 0.0}};
  const callvorel::AngleSet angles = callvorel::angleGrid(7);
  for (const unsigned threads : {1u, 3u}) {
    const auto words = testing_support::batchWords(x, m, angles, threads);
    for (std::size_t i = 0; i < x.size(); ++i)
      EXPECT_EQ(words[i], testing_support::resultWords(callvorel::scatter64(x[i], m[i], angles)))
          << "sphere " << i << " on " << threads << " threads";
  }
}

}  // namespace
