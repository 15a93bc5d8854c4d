// The matrix expansion in binary64: every coefficient against the fixed-point reference
// (tests/data/reference/expansion_reference.json, made by make_expansion_reference.py beside it),
// the matrix rebuilt from the coefficients against the amplitudes of mie_reference.json, the
// Rayleigh limit in closed form, the same bits on every path, thread count and in a batch, layered
// spheres, and the checks of the inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "callvorel/expansion64.hpp"
#include "callvorel/layered.hpp"
#include "scattering/consumers/gauss_theta.hpp"
#include "support/forced_path.hpp"
#include "support/json_reader.hpp"
#include "support/reference_record.hpp"
#include "support/sanitizers.hpp"

namespace {

using testing_support::binary64;
using testing_support::JsonValue;
using testing_support::Record;
using testing_support::wide;
using testing_support::wideComplex;
using Wide = testing_support::Wide;

JsonValue reference(const char* name) {
  return testing_support::readJsonFile(std::string(CALLVOREL_TEST_DATA) + "/reference/" + name);
}

const std::vector<double>& seriesOf(const callvorel::Expansion64& e, int k) {
  const std::vector<double>* all[] = {&e.alpha1, &e.alpha2, &e.alpha3,
                                      &e.alpha4, &e.beta1,  &e.beta2};
  return *all[k];
}
constexpr const char* kSeries[] = {"alpha1", "alpha2", "alpha3", "alpha4", "beta1", "beta2"};

// The tolerance of every coefficient, relative to the largest |alpha1_l|, at size x.
double coefficientTolerance(double x) {
  return x <= 1e3 ? 1e-12 : 1e-10;
}

// The tolerance of the rebuilt matrix, relative to the largest F11, at size x.
double matrixTolerance(double x) {
  return x <= 1e4 ? 1e-11 : 1e-9;
}

std::string sphereName(const JsonValue& s) {
  return "x=" + s["x"].text + " m=" + s["m_re"].text + "+" + s["m_im"].text + "i";
}

TEST(Expansion64, EveryCoefficientAgainstTheFixedPointReference) {
  const JsonValue doc = reference("expansion_reference.json");
  Record record;
  for (const JsonValue& s : doc["spheres"].items) {
    const double x = binary64(s["x"]);
    const std::complex<double> m = {binary64(s["m_re"]), binary64(s["m_im"])};
    const std::string where = sphereName(s);
    const std::size_t orders = s["alpha1"].size();
    // The reference's longer series: its orders past the library's 2N are below rounding.
    const callvorel::Expansion64 e =
        callvorel::expansion64(x, m, static_cast<long long>(orders) - 1);
    Wide largest = 0;
    for (const JsonValue& v : s["alpha1"].items)
      largest = std::max(largest, std::fabs(wide(v)));
    for (int k = 0; k < 6; ++k) {
      double worst = 0;
      for (std::size_t l = 0; l < orders; ++l)
        worst = std::max(
            worst,
            static_cast<double>(std::fabs(seriesOf(e, k)[l] - wide(s[kSeries[k]][l])) / largest));
      record.add(kSeries[k], worst, coefficientTolerance(x), where);
    }
    EXPECT_EQ(e.alpha1[0], 1.0) << where;
    record.add("qsca", testing_support::relative(e.qsca, wide(s["qsca"])), 1e-12, where);

    // The matrix rebuilt near the forward peak and elsewhere.
    const JsonValue& at = s["matrix"];
    std::vector<double> theta;
    for (const JsonValue& v : at["theta_deg"].items)
      theta.push_back(binary64(v));
    const callvorel::ScatteringMatrix64 f = callvorel::matrixFromExpansion64(e, theta);
    Wide peak = 0;
    for (const JsonValue& v : at["f11"].items)
      peak = std::max(peak, wide(v));
    const std::pair<const char*, const std::vector<double>*> elements[] = {
        {"f11", &f.f11}, {"f12", &f.f12}, {"f33", &f.f33}, {"f34", &f.f34}};
    for (const auto& [name, got] : elements) {
      double worst = 0;
      for (std::size_t j = 0; j < theta.size(); ++j)
        worst =
            std::max(worst, static_cast<double>(std::fabs((*got)[j] - wide(at[name][j])) / peak));
      record.add(std::string("rebuilt ") + name, worst, matrixTolerance(x), where);
    }
  }
  record.print();
}

// F rebuilt from the expansion of each sphere of x >= 1000 in the Mie reference, at its angles,
// against F from its 40-digit amplitudes (normalised by its own Qsca).
TEST(Expansion64, RebuiltMatrixAgainstTheAmplitudesOfLargeSpheres) {
  const JsonValue doc = reference("mie_reference.json");
  Record record;
  for (const JsonValue& s : doc["spheres"].items) {
    const double x = binary64(s["x"]);
    if (x < 1e3) continue;
    // The sanitizer build checks memory, not accuracy: the largest sphere (minutes there) only in
    // the plain builds.
    if (testing_support::kAddressSanitizer && x > 2e4) continue;
    const std::complex<double> m = {binary64(s["m_re"]), binary64(s["m_im"])};
    const callvorel::Expansion64 e = callvorel::expansion64(x, m);
    // Each angle from its stored cosine through t = 1 - mu, exact in binary64 near mu = 1.
    std::vector<double> theta;
    for (const JsonValue& v : s["mu"].items) {
      const double mu = binary64(v);
      theta.push_back(2 * std::asin(std::sqrt((1 - mu) / 2)) * (180 / M_PI));
    }
    const callvorel::ScatteringMatrix64 f = callvorel::matrixFromExpansion64(e, theta);
    const Wide norm = 4 / (static_cast<Wide>(x) * x * wide(s["qsca"]));
    std::vector<Wide> want[4];
    Wide peak = 0;
    for (std::size_t j = 0; j < theta.size(); ++j) {
      const std::complex<Wide> s1 = wideComplex(s["s1"][j]), s2 = wideComplex(s["s2"][j]);
      const Wide q1 = std::norm(s1), q2 = std::norm(s2);
      const std::complex<Wide> c = s2 * std::conj(s1);
      want[0].push_back((q1 + q2) / 2 * norm);
      want[1].push_back((q2 - q1) / 2 * norm);
      want[2].push_back(c.real() * norm);
      want[3].push_back(c.imag() * norm);
      peak = std::max(peak, want[0].back());
    }
    const std::vector<double>* got[] = {&f.f11, &f.f12, &f.f33, &f.f34};
    constexpr const char* names[] = {"f11", "f12", "f33", "f34"};
    for (int k = 0; k < 4; ++k) {
      double worst = 0;
      for (std::size_t j = 0; j < theta.size(); ++j)
        worst = std::max(worst, static_cast<double>(std::fabs((*got[k])[j] - want[k][j]) / peak));
      record.add(std::string(names[k]) + (x > 1e4 ? " (x > 1e4)" : ""), worst, matrixTolerance(x),
                 sphereName(s));
    }
    for (std::size_t j = 0; j < theta.size(); ++j) {  // a sphere's F22 = F11 and F44 = F33
      EXPECT_NEAR(f.f22[j], f.f11[j], 1e-11 * static_cast<double>(peak)) << sphereName(s);
      EXPECT_NEAR(f.f44[j], f.f33[j], 1e-11 * static_cast<double>(peak)) << sphereName(s);
    }
  }
  record.print();
}

// A sphere far below the wavelength scatters as a dipole: F11 = (3/4)(1 + mu^2),
// F12 = -(3/4) sin^2, F33 = F44 = (3/2) mu, F34 = 0, so alpha1 = (1, 0, 1/2),
// alpha4 = (0, 3/2), alpha2_2 = 3, alpha3 = 0, beta1_2 = -sqrt(6)/2, beta2 = 0.
TEST(Expansion64, RayleighLimitInClosedForm) {
  const callvorel::Expansion64 e = callvorel::expansion64(1e-6, {1.5, 0.1});
  ASSERT_EQ(e.alpha1.size(), 9u);  // N = ceil(x + 8 x^(1/3) + 3) = 4 terms
  const std::vector<double> want[6] = {
      {1, 0, 0.5}, {0, 0, 3}, {0, 0, 0}, {0, 1.5, 0}, {0, 0, -std::sqrt(6.0) / 2}, {0, 0, 0}};
  for (int k = 0; k < 6; ++k)
    for (std::size_t l = 0; l < e.alpha1.size(); ++l)
      EXPECT_NEAR(seriesOf(e, k)[l], l < 3 ? want[k][l] : 0.0, 1e-11) << kSeries[k] << " l=" << l;
}

TEST(Expansion64, TheSameBitsOnEveryPathThreadCountAndInABatch) {
  using scattering::AngularPath;
  const std::vector<double> x = {0.3, 2500.5, 47.0, 812.25};
  const std::vector<std::complex<double>> m = {{1.33, 1e-4}, {1.5, 0.01}, {2, 1}, {10, 10}};
  std::vector<callvorel::Expansion64> alone;
  {
    const testing_support::ForcedPath scalar(AngularPath::Scalar);
    scattering::forgetThetaRules();
    for (std::size_t i = 0; i < x.size(); ++i)
      alone.push_back(callvorel::expansion64(x[i], m[i]));
  }
  for (AngularPath path :
       {AngularPath::Scalar, AngularPath::Sse2, AngularPath::Avx2, AngularPath::Avx512}) {
    if (!scattering::angularPathAvailable(path)) continue;
    const testing_support::ForcedPath forced(path);
    scattering::forgetThetaRules();  // each path finds its rules itself
    for (unsigned threads : {1u, 3u}) {
      const std::vector<callvorel::Expansion64> batch =
          callvorel::expansionMany64(x, m, callvorel::kAllOrders, threads);
      for (std::size_t i = 0; i < x.size(); ++i)
        for (int k = 0; k < 6; ++k)
          EXPECT_EQ(seriesOf(batch[i], k), seriesOf(alone[i], k))
              << scattering::angularPathName(path) << " threads=" << threads << " sphere " << i
              << " " << kSeries[k];
    }
  }
}

TEST(Expansion64, OrdersAskedAndTheirLimits) {
  const std::complex<double> m = {1.5, 0.01};
  const callvorel::Expansion64 all = callvorel::expansion64(20, m);
  const std::size_t last = all.alpha1.size() - 1;  // 2N
  // Fewer orders: a smaller rule, the same values up to rounding; more: zeros past 2N.
  const callvorel::Expansion64 few = callvorel::expansion64(20, m, 7);
  ASSERT_EQ(few.alpha1.size(), 8u);
  for (int k = 0; k < 6; ++k)
    for (std::size_t l = 0; l < 8; ++l)
      EXPECT_NEAR(seriesOf(few, k)[l], seriesOf(all, k)[l], 1e-13 * all.alpha1[1]);
  const callvorel::Expansion64 more =
      callvorel::expansion64(20, m, static_cast<long long>(last) + 5);
  ASSERT_EQ(more.alpha1.size(), last + 6);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(std::vector<double>(seriesOf(more, k).begin(), seriesOf(more, k).begin() + last + 1),
              seriesOf(all, k));
    for (std::size_t l = last + 1; l < last + 6; ++l)
      EXPECT_EQ(seriesOf(more, k)[l], 0.0);
  }
  // alpha1_1 is 3g.
  const callvorel::Scattering64 s = callvorel::scatter64(20, m, callvorel::angleGrid(2));
  EXPECT_NEAR(all.alpha1[1], 3 * s.g, 1e-13);
  EXPECT_NEAR(all.qsca, s.qsca, 1e-13 * s.qsca);
  // The field of its coefficients gives the same bits, qsca left as int S11 dmu.
  const callvorel::Coefficients64 c = callvorel::coefficients64(20, m);
  const callvorel::Expansion64 field = callvorel::expansionFromCoefficients64(c.a, c.b);
  EXPECT_EQ(field.alpha1, all.alpha1);
  EXPECT_EQ(field.beta2, all.beta2);
  EXPECT_DOUBLE_EQ(2 * field.qsca / 400, all.qsca);
}

TEST(Expansion64, RefusedInputs) {
  const std::vector<std::complex<double>> one = {{0.1, 0.2}}, two = {{0.1, 0}, {0.2, 0}};
  EXPECT_THROW(callvorel::expansion64(10, 1.5, -2), std::invalid_argument);
  EXPECT_THROW(callvorel::expansion64(10, 1.5, callvorel::kMaxExpansionOrder + 1),
               callvorel::LimitError);
  EXPECT_THROW(callvorel::expansion64(0, 1.5), std::invalid_argument);
  EXPECT_THROW(callvorel::expansion64(10, {1.5, -0.1}), std::invalid_argument);
  EXPECT_NO_THROW(callvorel::expansion64(10, {1.5, -0.1}, callvorel::kAllOrders, true));
  EXPECT_THROW(callvorel::expansionFromCoefficients64(one, two), std::invalid_argument);
  EXPECT_THROW(callvorel::expansionFromCoefficients64({}, {}), std::invalid_argument);
  const std::vector<std::complex<double>> bad = {{NAN, 0}};
  EXPECT_THROW(callvorel::expansionFromCoefficients64(bad, one), std::invalid_argument);
  const std::vector<double> x = {1, 2, 3};
  EXPECT_THROW(callvorel::expansionMany64(x, two), std::invalid_argument);
  const std::vector<double> badX = {1, -2, 3};
  try {
    callvorel::expansionMany64(badX, one);
    ADD_FAILURE() << "a negative x was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find('1'), std::string::npos) << e.what();
  }
  callvorel::Expansion64 uneven = callvorel::expansion64(1, 1.5);
  uneven.beta2.pop_back();
  const std::vector<double> theta = {0, 90};
  EXPECT_THROW(callvorel::matrixFromExpansion64(uneven, theta), std::invalid_argument);
}

// Layered spheres: the batch gives each sphere as the single call at every thread count, one layer
// gives the homogeneous sphere's bits, qsca is the layered sphere's, and a bad layer is named
// with its sphere.
TEST(Expansion64, LayeredSpheresInTheBatchAsAloneAndOneLayerAsHomogeneous) {
  const std::vector<double> x = {0.5, 1.0, 40.0, 60.0, 3.0, 8.0};  // three spheres of two layers
  const std::vector<std::complex<double>> m = {{2.0, 1.0}, {1.33, 0.0}};
  for (unsigned threads : {1u, 3u}) {
    const std::vector<callvorel::Expansion64> batch =
        callvorel::expansionManyLayered64(x, m, 2, 20, threads);
    ASSERT_EQ(batch.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::vector<double> layers(x.begin() + 2 * i, x.begin() + 2 * i + 2);
      const callvorel::Expansion64 alone = callvorel::expansionLayered64(layers, m, 20);
      for (int k = 0; k < 6; ++k)
        EXPECT_EQ(seriesOf(batch[i], k), seriesOf(alone, k)) << "sphere " << i << " " << kSeries[k];
      EXPECT_EQ(batch[i].qsca, alone.qsca);
      const callvorel::Scattering64 s =
          callvorel::scatterLayered64(layers, m, callvorel::angleGrid(2));
      EXPECT_NEAR(alone.qsca, s.qsca, 1e-13 * s.qsca);
      EXPECT_NEAR(alone.alpha1[1], 3 * s.g, 1e-13);
    }
  }
  const std::vector<double> outer = {25.0, 7.5};
  const std::vector<std::complex<double>> index = {{1.5, 0.01}};
  const std::vector<callvorel::Expansion64> one =
      callvorel::expansionManyLayered64(outer, index, 1);
  const std::vector<callvorel::Expansion64> homogeneous = callvorel::expansionMany64(outer, index);
  for (std::size_t i = 0; i < 2; ++i) {
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(seriesOf(one[i], k), seriesOf(homogeneous[i], k)) << kSeries[k];
    EXPECT_EQ(one[i].qsca, homogeneous[i].qsca);
  }
  const std::vector<double> falling = {1.0, 2.0, 5.0, 4.0};
  try {
    callvorel::expansionManyLayered64(falling, m, 2);
    ADD_FAILURE() << "decreasing radii were taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("sphere 1: layer 1"), std::string::npos) << e.what();
  }
  EXPECT_THROW(callvorel::expansionManyLayered64(x, m, 4), std::invalid_argument);
  EXPECT_THROW(callvorel::expansionManyLayered64(x, m, 0), std::invalid_argument);
  EXPECT_THROW(callvorel::expansionLayered64(outer, index), std::invalid_argument);
}

// A stop request that asks at once (at its first poll): the spheres under way finish and the
// batch says so, long before its 400 spheres (several seconds of work on two threads) are done.
TEST(Expansion64, AStopRequestEndsTheBatchOnceTheSpheresUnderWayAreDone) {
  const std::vector<double> x(400, 2000.0);
  const std::vector<std::complex<double>> m = {{1.5, 0}};
  EXPECT_THROW(
      callvorel::expansionMany64(x, m, callvorel::kAllOrders, 2, false, [] { return true; }),
      callvorel::BatchStopped);
}

}  // namespace
