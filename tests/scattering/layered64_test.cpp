// The C++ functions of layered spheres: one layer is the homogeneous sphere bit for bit, the
// batch gives each sphere's one-call bits at any thread count and on every angular path, the
// stop request, and the errors that name the sphere and the layer.
#include "callvorel/layered.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/forced_path.hpp"

namespace {

using callvorel::AngleSet;
using callvorel::Scattering64;
using Index = std::complex<double>;

// Comparing the stored bits instead of the values lets a NaN match the same NaN and sets 0.0 apart
// from -0.0. Comparing doubles with == would get both cases wrong for a bit-for-bit test.
std::uint64_t bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

// The loop is bounded by the length of s11 alone, so s1, s2 and s34 must be at least as long on
// both sides. One part of each amplitude is compared, and qpr is not looked at: a test that needs
// it has to check it itself.
void expectSameBits(const Scattering64& a, const Scattering64& b) {
  EXPECT_EQ(bits(a.qext), bits(b.qext));
  EXPECT_EQ(bits(a.qsca), bits(b.qsca));
  EXPECT_EQ(bits(a.qabs), bits(b.qabs));
  EXPECT_EQ(bits(a.qbk), bits(b.qbk));
  EXPECT_EQ(bits(a.g), bits(b.g));
  // A fatal check, since the loop below indexes both sides. It leaves only this helper; the
  // calling test goes on.
  ASSERT_EQ(a.s11.size(), b.s11.size());
  for (std::size_t j = 0; j < a.s11.size(); ++j) {
    EXPECT_EQ(bits(a.s1[j].real()), bits(b.s1[j].real())) << j;
    EXPECT_EQ(bits(a.s2[j].imag()), bits(b.s2[j].imag())) << j;
    EXPECT_EQ(bits(a.s34[j]), bits(b.s34[j])) << j;
  }
}

TEST(Layered64, OneLayerIsTheHomogeneousSphere) {
  const AngleSet angles = callvorel::anglesInDegrees(std::vector<double>{0, 13, 90, 171, 180});
  // A small lossless sphere, a middle one that absorbs weakly and a large one that absorbs
  // strongly.
  for (const auto& [x, m] : std::vector<std::pair<double, Index>>{
           {0.2, {1.33, 0.0}}, {25.0, {1.5, 0.01}}, {3000.0, {2.0, 1.0}}}) {
    // The layered functions take one entry per layer, so a homogeneous sphere is handed over as
    // arrays of length one.
    const double xs[] = {x};
    const Index ms[] = {m};
    expectSameBits(callvorel::scatterLayered64(xs, ms, angles), callvorel::scatter64(x, m, angles));
    const callvorel::Coefficients64 c = callvorel::coefficientsLayered64(xs, ms);
    const callvorel::Coefficients64 h = callvorel::coefficients64(x, m);
    // Both series must have the same length before they are indexed together; a different length
    // already means that the two calls are not the same computation.
    ASSERT_EQ(c.a.size(), h.a.size());
    for (std::size_t k = 0; k < c.a.size(); ++k) {
      EXPECT_EQ(bits(c.a[k].imag()), bits(h.a[k].imag())) << k;
      EXPECT_EQ(bits(c.b[k].real()), bits(h.b[k].real())) << k;
    }
  }
}

// Spheres of 3 layers, sphere-major, and the paths the batch is computed on.
const std::vector<double> kX = {1.0, 2.0, 3.0, 10.0, 40.0, 90.0, 0.5, 0.6, 700.0, 5.0, 6.0, 7.0};
// Entry 3 * i + l is the index of layer l of sphere i, beside the same entry of kX, so the two
// arrays must keep equal lengths. In the last sphere layers 0 and 1 share the index 1.33: a
// boundary across which nothing changes.
const std::vector<Index> kM = {{1.5, 0.1}, {1.2, 0.0},  {1.33, 1e-4}, {2.0, 1.0},
                               {0.9, 0.0}, {1.4, 0.0},  {1.1, 0.0},   {1.6, 0.2},
                               {1.3, 0.0}, {1.33, 0.0}, {1.33, 0.0},  {1.05, 0.0}};

TEST(Layered64, TheBatchGivesEachSphereItsOneCallBitsOnEveryPathAndThreadCount) {
  const AngleSet angles = callvorel::angleGrid(7);
  // 12 sizes in threes are 4 spheres, and a grid of 7 has 2 * 7 - 1 = 13 angles, so the s11 array
  // of a batch holds 52 values.
  const std::size_t spheres = kX.size() / 3, count = angles.theta.size();
  // The one-sphere calls on the scalar path, the batch on every path this processor has.
  std::vector<Scattering64> ones;
  {
    // The forced path belongs to this object's scope. The inner block ends it before the loop
    // below forces other paths.
    const testing_support::ForcedPath scalar(scattering::AngularPath::Scalar);
    for (std::size_t i = 0; i < spheres; ++i)
      ones.push_back(callvorel::scatterLayered64(std::span(kX).subspan(3 * i, 3),
                                                 std::span(kM).subspan(3 * i, 3), angles));
  }
  std::vector<scattering::AngularPath> paths = testing_support::angleLanePaths();
  // The scalar path is added so that the batch itself is also run on the path of the reference
  // calls.
  paths.push_back(scattering::AngularPath::Scalar);
  for (const scattering::AngularPath path : paths) {
    // A path that this processor lacks is skipped, not failed, so how many paths are compared
    // depends on the machine.
    if (!scattering::angularPathAvailable(path)) continue;
    const testing_support::ForcedPath forced(path);
    // Three threads cannot share four spheres evenly, so this also covers an uneven split.
    for (unsigned threads : {1u, 3u}) {
      std::vector<double> qext(spheres), qbk(spheres), s11(spheres * count);
      // Just three outputs are given storage here; the other pointers keep their defaults.
      callvorel::BatchOutput64 out;
      out.qext = qext.data();
      out.qbk = qbk.data();
      out.s11 = s11.data();
      // The 3 is the number of layers per sphere, by which the batch cuts the flat arrays kX and
      // kM into spheres.
      callvorel::scatterManyLayered64Into(kX, kM, 3, angles, out, threads);
      for (std::size_t i = 0; i < spheres; ++i) {
        // Results per sphere lie at i, results per angle in rows of count: with 13 angles, angle 2
        // of sphere 1 is at 1 * 13 + 2 = 15.
        EXPECT_EQ(bits(qext[i]), bits(ones[i].qext)) << i;
        EXPECT_EQ(bits(qbk[i]), bits(ones[i].qbk)) << i;
        for (std::size_t j = 0; j < count; ++j)
          EXPECT_EQ(bits(s11[i * count + j]), bits(ones[i].s11[j])) << i << " " << j;
      }
    }
  }
}

// Spheres whose recurrences fill one run of the lanes, several runs (five and ten layers: more
// arguments than a register has lanes), shells with gain, lossless layers and an opaque shell.
struct Layers {
  // The size parameter at the outer boundary of each layer, from the core outwards. The values
  // must rise strictly, or the sphere is refused.
  std::vector<double> x;
  // One index per layer, in the order of x and of the same length.
  std::vector<Index> m;
  // Passed on to the calls. It must be true for a sphere with a negative imaginary index, which is
  // refused otherwise.
  bool gain = false;
};
// Builds the same list on every call, so position i means the same sphere in the scalar reference
// and in the run of each lane target.
std::vector<Layers> laneSpheres() {
  std::vector<Layers> spheres = {
      {{8.0, 10.0}, {{1.5, 0.01}, {1.33, 1e-4}}},
      {{0.5, 0.6}, {{1.33, 0.0}, {2.0, 3.0}}},
      {{600.0, 2500.0}, {{1.2, 0.0}, {1.6, 0.0}}},
      {{300.0, 995.0, 1000.0}, {{1.5, 0.0}, {2.0, 1.0}, {1.4, 0.02}}},
      {{40.0, 47.0}, {{1.5, 0.0}, {1.4, -0.001}}, true},
      {{1.0, 2.0, 3.0, 4.0, 5.0}, {{1.1, 0.0}, {1.2, 0.1}, {1.3, 0.0}, {1.4, 0.2}, {1.5, 0.0}}}};
  // Layer l has x = 3l, so the sizes run from 3 to 30, and every third layer is lossless. For
  // example l = 1 gives 1.25 + 0.01i, l = 3 gives 1.35 and l = 4 gives 1.2 + 0.04i. No imaginary
  // part is negative, so gain stays false.
  Layers ten;
  for (int l = 1; l <= 10; ++l) {
    ten.x.push_back(3.0 * l);
    ten.m.push_back({1.2 + 0.05 * (l % 4), l % 3 == 0 ? 0.0 : 0.01 * l});
  }
  spheres.push_back(ten);
  return spheres;
}

// The lane targets of the table, every row but the scalar one (each has a layered kernel in a
// build with lane kernels), whether or not this processor can run them.
std::vector<scattering::SimdTarget> layeredLaneTargets() {
  // Availability is not tested here: each caller must ask simdTargetAvailable before it forces a
  // target from this list.
  std::vector<scattering::SimdTarget> targets;
  for (const scattering::SimdTargetRow& row : scattering::simdTargets())
    if (row.target != scattering::SimdTarget::Scalar) targets.push_back(row.target);
  return targets;
}

TEST(Layered64, EveryLanePathGivesTheScalarBits) {
  // The layers' recurrences run in the lanes of the sphere-lane target (one argument per lane,
  // then orders in lanes); the scalar target runs them in scalar code, the reference.
  const AngleSet angles = callvorel::angleGrid(5);
  std::vector<Scattering64> reference;
  std::vector<callvorel::Coefficients64> coefficients;
  {
    // Scalar code is forced for this block alone; both reference lists are filled inside it, in
    // the order of laneSpheres().
    const testing_support::ForcedSphereLanes scalar(scattering::SimdTarget::Scalar);
    for (const Layers& s : laneSpheres()) {
      reference.push_back(callvorel::scatterLayered64(s.x, s.m, angles, s.gain));
      coefficients.push_back(callvorel::coefficientsLayered64(s.x, s.m, s.gain));
    }
  }
  for (const scattering::SimdTarget target : layeredLaneTargets()) {
    if (!scattering::simdTargetAvailable(target)) continue;
    const testing_support::ForcedSphereLanes forced(target);
    const std::vector<Layers> spheres = laneSpheres();
    for (std::size_t i = 0; i < spheres.size(); ++i) {
      // The messages of expectSameBits carry at most an angle index, so the trace adds which
      // target and which sphere failed.
      SCOPED_TRACE(testing::Message() << scattering::simdTargetRow(target).name << " sphere " << i);
      const Layers& s = spheres[i];
      expectSameBits(callvorel::scatterLayered64(s.x, s.m, angles, s.gain), reference[i]);
      const callvorel::Coefficients64 c = callvorel::coefficientsLayered64(s.x, s.m, s.gain);
      // Fatal, because the loop below reads both series up to the length of this one.
      ASSERT_EQ(c.a.size(), coefficients[i].a.size());
      for (std::size_t k = 0; k < c.a.size(); ++k) {
        // Both parts of every coefficient are compared here, so a difference confined to one part
        // or to a high order shows even where the sums would hide it.
        EXPECT_EQ(bits(c.a[k].real()), bits(coefficients[i].a[k].real())) << k;
        EXPECT_EQ(bits(c.a[k].imag()), bits(coefficients[i].a[k].imag())) << k;
        EXPECT_EQ(bits(c.b[k].real()), bits(coefficients[i].b[k].real())) << k;
        EXPECT_EQ(bits(c.b[k].imag()), bits(coefficients[i].b[k].imag())) << k;
      }
    }
  }
}

TEST(Layered64, TwoLayerGroupsInLanesGiveTheOneCallBits) {
  // Core-shell spheres from x = 0.3 to 3000 in groups of every sphere-lane target (members of
  // different lengths side by side, a last group not full), lossless, absorbing and with gain, at
  // few angles (the amplitude sums in the lanes) and many (each member's own sweep).
  std::vector<double> x;
  std::vector<Index> m;
  for (int i = 0; i < 37; ++i) {
    // The outer sizes grow by a factor of 1.3: 0.3 at i = 0, about 4.1 at i = 10 and about 3800 at
    // i = 36. Neighbours in one group therefore need series of different lengths.
    const double outer = 0.3 * std::pow(1.3, i);
    // The core takes a share of the outer size that rises from 0.5 to 0.932 at i = 36. It stays
    // below 1, as the strictly rising x of a sphere requires.
    x.insert(x.end(), {(0.5 + 0.012 * i) * outer, outer});
    // The shell goes through a cycle of four: i % 4 == 0 is lossless, 1 and 2 absorb (0.002 at i =
    // 1, 0.068 at i = 34), and 3 has gain.
    const Index shell = i % 4 == 0 ? Index{1.33, 0.0} : Index{1.4, i % 4 == 3 ? -1e-4 : 0.002 * i};
    // The core is lossless for every third sphere, so where i is a multiple of 12 both layers are
    // lossless.
    m.insert(m.end(), {{1.6 + 0.03 * i, i % 3 == 0 ? 0.0 : 0.5}, shell});
  }
  // 74 sizes in pairs are 37 spheres. 37 is prime, so groups of two or more always leave a last
  // one that is not full.
  const std::size_t spheres = x.size() / 2;
  // These grids have 5 and 181 angles.
  for (const int grid : {3, 91}) {
    const AngleSet angles = callvorel::angleGrid(grid);
    const std::size_t count = angles.theta.size();
    std::vector<Scattering64> ones;
    // The reference calls run with no target forced. They pass gain = true for every sphere, as
    // the batch below does, because its one flag covers all spheres and some shells need it.
    for (std::size_t i = 0; i < spheres; ++i)
      ones.push_back(callvorel::scatterLayered64(std::span(x).subspan(2 * i, 2),
                                                 std::span(m).subspan(2 * i, 2), angles, true));
    std::vector<scattering::SimdTarget> targets = layeredLaneTargets();
    // The batch on the scalar target has to give the one-call bits as well.
    targets.push_back(scattering::SimdTarget::Scalar);
    for (const scattering::SimdTarget target : targets) {
      if (!scattering::simdTargetAvailable(target)) continue;
      const testing_support::ForcedSphereLanes forced(target);
      // 0 is passed on as it stands; the bits must not depend on how many threads the batch makes
      // of it.
      for (const unsigned threads : {1u, 3u, 0u}) {
        SCOPED_TRACE(testing::Message() << scattering::simdTargetRow(target).name << ", " << grid
                                        << " angles, threads " << threads);
        std::vector<double> qext(spheres), qsca(spheres), qabs(spheres), qbk(spheres), g(spheres),
            qpr(spheres), s11(spheres * count), s34(spheres * count);
        std::vector<Index> s1(spheres * count), s2(spheres * count);
        // The fields are filled by position, and many have the same pointer type, so a changed
        // order in the struct would still compile and mix the results up. The two null entries are
        // arrays that this test does not request.
        const callvorel::BatchOutput64 out = {qext.data(), qsca.data(), qabs.data(), qbk.data(),
                                              g.data(),    qpr.data(),  s1.data(),   s2.data(),
                                              s11.data(),  nullptr,     nullptr,     s34.data()};
        callvorel::scatterManyLayered64Into(x, m, 2, angles, out, threads, true);
        for (std::size_t i = 0; i < spheres; ++i) {
          // The flat outputs are gathered into a one-sphere result so that expectSameBits can
          // compare them. Only the fields it reads are filled.
          Scattering64 batch;
          batch.qext = qext[i];
          batch.qsca = qsca[i];
          batch.qabs = qabs[i];
          batch.qbk = qbk[i];
          batch.g = g[i];
          // The row of sphere i starts at i * count: with 5 angles, sphere 2 owns elements 10 to
          // 14.
          const auto at = static_cast<std::ptrdiff_t>(i * count);
          batch.s1.assign(s1.begin() + at, s1.begin() + at + static_cast<std::ptrdiff_t>(count));
          batch.s2.assign(s2.begin() + at, s2.begin() + at + static_cast<std::ptrdiff_t>(count));
          batch.s11.assign(s11.begin() + at, s11.begin() + at + static_cast<std::ptrdiff_t>(count));
          batch.s34.assign(s34.begin() + at, s34.begin() + at + static_cast<std::ptrdiff_t>(count));
          SCOPED_TRACE(testing::Message() << "sphere " << i);
          expectSameBits(batch, ones[i]);
          // Compared here because expectSameBits leaves qpr out.
          EXPECT_EQ(bits(qpr[i]), bits(ones[i].qpr));
        }
      }
    }
  }
}

TEST(Layered64, TheBatchHearsTheStopRequest) {
  // The request is asked before any thread takes a sphere: a stop already asked for halts the
  // batch with nothing written; one that never asks leaves every sphere computed.
  const AngleSet angles = callvorel::angleGrid(3);
  std::vector<double> x;
  for (int i = 0; i < 40; ++i)
    x.insert(x.end(), {10.0, 20.0});
  // Two indices for 40 spheres of two layers: one set of layer indices may serve the whole batch.
  const std::vector<Index> m = {{1.5, 0.01}, {1.33, 0.0}};
  // The extinction of these absorbing spheres is positive, so -1 marks an entry that was never
  // written.
  std::vector<double> qext(40, -1.0);
  callvorel::BatchOutput64 out;
  out.qext = qext.data();
  // The stop reaches the caller as an exception and not as a partly filled result.
  EXPECT_THROW(
      callvorel::scatterManyLayered64Into(x, m, 2, angles, out, 2, false, [] { return true; }),
      callvorel::BatchStopped);
  for (double q : qext)
    EXPECT_EQ(q, -1.0);
  // The same arrays are used again, so this also shows that a stopped batch does not hinder the
  // next one.
  callvorel::scatterManyLayered64Into(x, m, 2, angles, out, 2, false, [] { return false; });
  // All 40 spheres are equal, so one single call gives the value expected in every entry.
  const double expected = callvorel::scatterLayered64(std::span(x).first(2), m, angles).qext;
  for (double q : qext)
    EXPECT_EQ(bits(q), bits(expected));
}

// Only std::invalid_argument, with the types derived from it, is turned into text. Any other
// exception leaves the function and fails the calling test.
std::string messageOf(std::span<const double> x, std::span<const Index> m, bool gain = false) {
  try {
    callvorel::scatterLayered64(x, m, callvorel::angleGrid(2), gain);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  // This text contains none of the words searched for below, so an input accepted by mistake fails
  // its case.
  return "no error";
}

TEST(Layered64, BadLayersAreRefusedNamingTheLayer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> x;
    std::vector<Index> m;
    // A part of the expected message, searched for anywhere in the full text.
    const char* words;
  };
  // Equal sizes are refused as well as falling ones, and the layer named is the one that breaks
  // the order: for 3, 2, 4 it is layer 1, although layer 2 would be fine. The last case is refused
  // because messageOf leaves gain false.
  const Case cases[] = {
      {{2.0, 2.0}, {{1.5, 0}, {1.3, 0}}, "layer 1: x = 2 is not greater than the x of layer 0"},
      {{3.0, 2.0, 4.0}, {{1.5, 0}, {1.3, 0}, {1.2, 0}}, "layer 1: x = 2 is not greater"},
      {{2.0}, {{1.5, 0}, {1.3, 0}}, "x holds 1 size parameters and m 2 indices"},
      {{}, {}, "the sphere has no layers"},
      {{nan, 2.0}, {{1.5, 0}, {1.3, 0}}, "layer 0 (the core): x = NaN"},
      {{1.0, 2.0}, {{1.5, 0}, {nan, 0}}, "layer 1: m = NaN+0i is not finite"},
      {{1.0, 2.0}, {{1.5, -0.1}, {1.3, 0}}, "layer 0 (the core): m = 1.5-0.1i has a negative"},
  };
  for (const Case& c : cases)
    EXPECT_NE(messageOf(c.x, c.m).find(c.words), std::string::npos) << messageOf(c.x, c.m);
  const std::vector<double> x = {1.0, 2.0};
  const std::vector<Index> gain = {{1.5, 0.0}, {1.3, -0.01}};
  // With gain = true the same kind of index is accepted, and the amplification shows as a negative
  // Qabs.
  EXPECT_LT(callvorel::scatterLayered64(x, gain, callvorel::angleGrid(2), true).qabs, 0.0);
  // Two spheres, (1, 2) and (3, 2.5). Only the second breaks the order, so the message must put
  // the sphere's number before the layer's.
  const std::vector<double> batch = {1.0, 2.0, 3.0, 2.5};
  std::vector<double> qext(2);
  callvorel::BatchOutput64 out;
  out.qext = qext.data();
  try {
    callvorel::scatterManyLayered64Into(batch, gain, 2, callvorel::angleGrid(2), out, 1, true);
    // Without this line a batch that throws nothing would pass the test unnoticed.
    FAIL() << "not refused";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("sphere 1: layer 1: x = 2.5"), std::string::npos)
        << e.what();
  }
  // These sizes are all equal, which would be refused too. Expecting LimitError therefore asks
  // that the number of layers is judged before their order.
  const std::vector<double> many(callvorel::kMaxLayers + 1, 1.0);
  const std::vector<Index> manyM(callvorel::kMaxLayers + 1, {1.5, 0.0});
  EXPECT_THROW(callvorel::scatterLayered64(many, manyM, callvorel::angleGrid(2)),
               callvorel::LimitError);
}

}  // namespace
