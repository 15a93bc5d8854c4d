// The checked binary64 batch: its results against scatter64 bit for bit (in binary64, with a
// medium, and rounded to binary32), and every misuse it refuses before any work.
#include "callvorel/batch64.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/result_words64.hpp"

namespace {

using callvorel::AngleSet;
using callvorel::BatchOptions64;
using callvorel::BatchResults64;
using callvorel::BatchSpans32;
using callvorel::BatchSpans64;
using callvorel::OutputPrecision;
using callvorel::Scattering64;
using testing_support::resultWords;

std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}
std::uint64_t bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

// Sphere i's values of an owned batch as bits, in the order of resultWords: the efficiencies,
// then per angle S_1, S_2 (re, im), S11, S12, S33, S34, P.
template <class Real>
auto words(const callvorel::BatchValues<Real>& v, std::size_t i, std::size_t angles) {
  std::vector<decltype(bits(Real{}))> out;
  for (Real q : {v.qext[i], v.qsca[i], v.qabs[i], v.qbk[i], v.g[i], v.qpr[i]})
    out.push_back(bits(q));
  for (std::size_t j = i * angles; j < (i + 1) * angles; ++j)
    for (Real q : {v.s1[j].real(), v.s1[j].imag(), v.s2[j].real(), v.s2[j].imag(), v.s11[j],
                   v.s12[j], v.s33[j], v.s34[j], v.pol[j]})
      out.push_back(bits(q));
  return out;
}

// One sphere's binary64 values, each rounded once to binary32, as bits.
std::vector<std::uint32_t> rounded(const Scattering64& s) {
  std::vector<std::uint32_t> out;
  for (std::uint64_t w : resultWords(s))
    out.push_back(bits(static_cast<float>(std::bit_cast<double>(w))));
  return out;
}

// Spheres from the Rayleigh range to many lobes, lossless, weakly and strongly absorbing.
const std::vector<double> kX = {1e-9, 0.3, 5.0, 62.5, 700.0};
const std::vector<std::complex<double>> kM = {
    {1.59, 0.0}, {1.33, 1e-8}, {1.5, 0.01}, {2.0, 1.0}, {1.05, 0.0}};

TEST(Batch64, OwnedResultsAreScatter64OfTheRelativeIndex) {
  const AngleSet angles = callvorel::anglesInDegrees(std::vector<double>{0.0, 33.3, 90.0, 180.0});
  for (double medium : {1.0, 1.33, 0.7}) {
    BatchOptions64 options;
    options.medium = medium;
    options.threads = 3;
    const BatchResults64 r = callvorel::scatterBatch64(kX, kM, angles, options);
    ASSERT_EQ(r.precision, OutputPrecision::binary64);
    EXPECT_EQ(r.spheres, kX.size());
    EXPECT_EQ(r.angles, 4u);
    EXPECT_EQ(r.theta, angles.theta);
    EXPECT_EQ(r.mu, angles.mu);
    EXPECT_TRUE(r.binary32.qext.empty() && r.binary32.s11.empty());
    for (std::size_t i = 0; i < kX.size(); ++i) {
      // The relative index as the Python package's medium= forms it: each part divided alone.
      const std::complex<double> relative = {kM[i].real() / medium, kM[i].imag() / medium};
      EXPECT_EQ(words(r.binary64, i, r.angles),
                resultWords(callvorel::scatter64(kX[i], relative, angles)))
          << "sphere " << i << ", medium " << medium;
    }
  }
}

TEST(Batch64, Binary32OutputsAreTheBinary64ValuesRoundedOnce) {
  const AngleSet grid = callvorel::angleGrid(7);
  BatchOptions64 options;
  options.precision = OutputPrecision::binary32;
  const std::vector<std::complex<double>> one = {{1.5, 0.01}};
  const BatchResults64 r = callvorel::scatterBatch64(kX, one, grid, options);
  EXPECT_TRUE(r.binary64.qext.empty());
  for (std::size_t i = 0; i < kX.size(); ++i)
    EXPECT_EQ(words(r.binary32, i, r.angles), rounded(callvorel::scatter64(kX[i], one[0], grid)))
        << i;
  // x = 1e-9: S11 ~ x^6 lies below the binary32 range and rounds to 0, Qext does not.
  EXPECT_EQ(r.binary32.s11[0], 0.0f);
  EXPECT_GT(r.binary32.qext[0], 0.0f);

  // The span call fills only what is asked for, and its values are those of the owned call.
  std::vector<float> g(kX.size(), -1.0f), pol(kX.size() * grid.theta.size(), -1.0f);
  BatchSpans32 out;
  out.g = g;
  out.pol = pol;
  callvorel::scatterBatch64(kX, one, grid, out, options);
  EXPECT_EQ(g, r.binary32.g);
  for (std::size_t j = 0; j < pol.size(); ++j)
    EXPECT_EQ(bits(pol[j]), bits(r.binary32.pol[j])) << j;
}

// One misuse of a batch of 2 spheres at 3 angles, and the words its message must hold.
struct Misuse {
  const char* what;
  std::string expected;
};

TEST(Batch64, EveryMisuseThrowsNamingItsArgumentBeforeAnyWork) {
  const AngleSet grid = callvorel::angleGrid(2);  // 3 angles
  const std::vector<double> x = {2.0, 3.0};
  const std::vector<std::complex<double>> m = {{1.5, 0.0}};
  std::vector<double> qext(2, 7.0), qsca(3, 7.0), s11(6, 7.0), s12(5, 7.0), shared(12, 7.0);
  std::vector<std::complex<double>> s1(7);
  const auto run = [&](const char* what) {
    BatchSpans64 out;
    BatchOptions64 options;
    std::vector<std::complex<double>> indices = m;
    std::vector<double> sizes = x;
    out.qext = qext;
    out.s11 = s11;
    const std::string w = what;
    if (w == "qsca") out.qsca = qsca;
    if (w == "s12") out.s12 = s12;
    if (w == "s1") out.s1 = s1;
    if (w == "overlap") {
      out.s12 = std::span<double>(shared).subspan(0, 6);
      out.s33 = std::span<double>(shared).subspan(5, 6);
    }
    if (w == "input") out.qsca = std::span<double>(sizes);
    if (w == "m") indices.assign(3, {1.5, 0.0});
    if (w == "medium 0") options.medium = 0.0;
    if (w == "medium NaN") options.medium = std::nan("");
    if (w == "medium inf") options.medium = HUGE_VAL;
    if (w == "precision") options.precision = OutputPrecision::binary32;
    if (w == "gain") indices = {{1.5, 0.0}, {1.5, -0.1}};
    if (w == "x") sizes[1] = -1.0;
    try {
      callvorel::scatterBatch64(sizes, indices, grid, out, options);
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  const std::vector<Misuse> cases = {
      {"qsca", "out.qsca holds 3 values: 2 spheres need 2"},
      {"s12", "out.s12 holds 5 values: 2 spheres at 3 angles need 6"},
      {"s1", "out.s1 holds 7 values: 2 spheres at 3 angles need 6"},
      {"overlap", "out.s12 and out.s33 share memory"},
      {"input", "out.qsca and x share memory"},
      {"m", "m holds 3 indices"},
      {"medium 0", "options.medium must be a positive finite index, got 0"},
      {"medium NaN", "options.medium must be a positive finite index, got NaN"},
      {"medium inf", "options.medium must be a positive finite index, got inf"},
      {"precision", "options.precision is binary32 but out holds binary64 spans"},
      {"gain", "sphere 1: m = 1.5-0.1i has a negative imaginary part"},
      {"x", "sphere 1: x = -1"},
  };
  for (const Misuse& c : cases) {
    const std::string message = run(c.what);
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(qext, std::vector<double>(2, 7.0)) << c.what << ": written before the checks";
    EXPECT_EQ(s11, std::vector<double>(6, 7.0)) << c.what;
  }
  // The owned call refuses the same way, before it allocates.
  BatchOptions64 bad;
  bad.medium = -1.0;
  EXPECT_THROW(callvorel::scatterBatch64(x, m, grid, bad), std::invalid_argument);
  BatchOptions64 gain;
  gain.gain = true;
  const std::vector<std::complex<double>> amplifying = {{1.5, -0.1}};
  EXPECT_LT(callvorel::scatterBatch64(x, amplifying, grid, gain).binary64.qabs[1], 0.0);
  // The same spans with the right sizes are taken, and an empty batch does nothing.
  BatchSpans64 out;
  out.qext = qext;
  out.s11 = s11;
  callvorel::scatterBatch64(x, m, grid, out);
  EXPECT_EQ(bits(qext[1]), bits(callvorel::scatter64(3.0, m[0], grid).qext));
  EXPECT_NO_THROW(callvorel::scatterBatch64({}, m, grid, BatchSpans64{}));
}

TEST(Batch64, AStoppedBinary32BatchKeepsTheSpheresItComputed) {
  // Angles enough for one sphere per chunk of working arrays, so that the stop is met between
  // chunks as well as within one.
  const AngleSet angles = callvorel::angleGrid(250'000);
  const std::vector<double> x(12, 3.0);
  const std::vector<std::complex<double>> m = {{1.5, 0.0}};
  std::vector<float> qext(x.size(), -1.0f);
  BatchSpans32 out;
  out.qext = qext;
  BatchOptions64 options;
  options.precision = OutputPrecision::binary32;
  options.threads = 1;
  int asked = 0;
  options.stop = [&asked] { return ++asked >= 1; };
  try {
    callvorel::scatterBatch64(x, m, angles, out, options);
    FAIL() << "not stopped";
  } catch (const callvorel::BatchStopped& e) {
    EXPECT_NE(std::string(e.what()).find(" of 12 spheres were computed"), std::string::npos)
        << e.what();
  }
  const float expected = static_cast<float>(callvorel::scatter64(3.0, m[0], angles).qext);
  std::size_t computed = 0;
  for (float q : qext) {
    EXPECT_TRUE(q == -1.0f || bits(q) == bits(expected)) << q;
    computed += q != -1.0f;
  }
  EXPECT_LT(computed, x.size());
  EXPECT_GE(asked, 1);
}

}  // namespace
