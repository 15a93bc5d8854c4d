// The binary64 fields of layered spheres by physics that needs no reference: tangential E and H
// continuous across every interface, the Poynting flux against qabs and the far field against
// S_1 and S_2 of scatterLayered64, two equal layers against the homogeneous sphere, one layer the
// homogeneous bits; and the same bits on every path and thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "callvorel/fields64.hpp"
#include "callvorel/layered.hpp"
#include "support/field_geometry.hpp"
#include "support/forced_path.hpp"

namespace {

using C = std::complex<double>;

// One sphere, as parallel lists from the centre outwards: x holds the outer size of each layer in
// increasing order, m the refractive index of that layer. The last x is the size of the whole
// sphere.
struct Layers {
  std::vector<double> x;
  std::vector<C> m;
};

// Core-shell and three-layer spheres: lossless, absorbing, metallic shells, a thin shell, a
// large one.
const Layers kSpheres[] = {
    {{0.5, 1.0}, {{1.5, 0.0}, {2.0, 0.1}}},
    {{2.0, 2.5}, {{1.33, 0.0}, {0.2, 3.0}}},
    {{3.0, 3.05, 6.0}, {{1.5, 0.01}, {0.3, 4.0}, {1.4, 0.0}}},
    {{10.0, 20.0}, {{2.5, 0.0}, {1.2, 0.01}}},
    {{40.0, 50.0}, {{1.5, 0.001}, {1.33, 0.0}}},
};

TEST(FieldsLayered64, TangentialFieldsContinuousAcrossEveryInterface) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const Layers& s : kSpheres) {
    for (double radius : s.x) {
      std::vector<double> points, directions;
      for (int k = 0; k < 12; ++k) {
        double u[3] = {unit(rng), unit(rng), unit(rng)};
        // The third component keeps its random value, so after normalising the direction is
        // exactly (0, 0, 1) or (0, 0, -1), where the azimuth is undefined.
        if (k == 0) u[0] = u[1] = 0;  // on the z axis
        const double norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (double& c : u)
          c /= norm;
        directions.insert(directions.end(), u, u + 3);
        // Each direction gives two points, the inner one first, a relative 5e-14 to either side of
        // the interface. At radius 50 that is 2.5e-12 each way: far enough that rounding cannot
        // put both points in one layer, near enough that the field's own variation stays far below
        // the 1e-10 allowed.
        for (double r : {radius * (1 - 5e-14), radius * (1 + 5e-14)})
          for (double c : u)
            points.push_back(c * r);
      }
      const callvorel::Fields64 f = callvorel::fieldsLayered64(s.x, s.m, points);
      double worst = 0;
      for (std::size_t k = 0; k < 12; ++k) {
        const double* u = &directions[3 * k];
        // Only tangential parts are compared, because the normal part of E jumps where the index
        // changes.
        for (const auto* field : {&f.e, &f.h}) {
          // A field holds three complex components per point and each direction has two points, so
          // direction k starts at 6k inside and 6k + 3 outside: for k = 2, at 12 and 15.
          const auto in = testing_support::tangential(&(*field)[6 * k], u);
          const auto out = testing_support::tangential(&(*field)[6 * k + 3], u);
          for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(in[c] - out[c]));
        }
      }
      EXPECT_LE(worst, 1e-10) << "outer x=" << s.x.back() << " interface " << radius;
    }
  }
}

TEST(FieldsLayered64, PoyntingFluxThroughASphereGivesQabs) {
  // Both spheres have an absorbing layer, so qabs is above zero and the relative tolerance below
  // means something.
  for (const Layers& s : {kSpheres[0], kSpheres[2]}) {
    const double x = s.x.back();
    // The surface lies outside the sphere, at radius 1.5 for x = 1 and 9 for x = 6. The medium
    // there absorbs nothing, so the net inward flux equals the power absorbed inside, whatever the
    // radius.
    const testing_support::FluxSphere sphere = testing_support::fluxSphere(1.5 * x, 80, 48);
    const callvorel::Fields64 f = callvorel::fieldsLayered64(s.x, s.m, sphere.points);
    const double qabs = testing_support::absorptionFromFlux(sphere, f.e, f.h, x);
    const callvorel::Scattering64 r =
        callvorel::scatterLayered64(s.x, s.m, callvorel::angleGrid(2));
    EXPECT_NEAR(qabs, r.qabs, 1e-10 * r.qabs) << "x=" << x;
  }
}

TEST(FieldsLayered64, FarFieldGivesTheAmplitudes) {
  const Layers& s = kSpheres[0];
  // At phi = 30 neither cos(phi) nor sin(phi) vanishes, so the scattered field carries both S_2
  // and S_1 and one direction yields both.
  const double theta = 60.0, phi = 30.0;
  const callvorel::Scattering64 amp =
      callvorel::scatterLayered64(s.x, s.m, callvorel::anglesInDegrees(std::vector<double>{theta}));
  C s1, s2;
  testing_support::farFieldAmplitudes(
      [&](const std::vector<double>& p) { return callvorel::fieldsLayered64(s.x, s.m, p).e; },
      theta, phi, s1, s2);
  EXPECT_LE(std::abs(s1 - amp.s1[0]), 1e-7 * std::abs(amp.s1[0]));
  EXPECT_LE(std::abs(s2 - amp.s2[0]), 1e-7 * std::abs(amp.s2[0]));
}

// Points inside, on each interface and outside a sphere of outer radius x.
std::vector<double> pointsAround(double x, int count, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(-1.6 * x, 1.6 * x);
  // Three fixed points come first, as x, y, z triples: the centre, the pole exactly on the outer
  // surface, and a point on the negative z axis at twice the radius. The random ones fill a cube
  // of half-side 1.6 x, which encloses the sphere, so they fall on both sides of its surface.
  std::vector<double> points = {0, 0, 0, 0, 0, x, 0, 0, -2 * x};
  for (int k = 0; k < count; ++k)
    points.insert(points.end(), {unit(rng), unit(rng), unit(rng)});
  return points;
}

// An interface between equal indices has no physical effect, so wherever inner lies the fields
// must match those of the plain sphere. The bound is absolute and not bitwise, since the extra
// interface brings its own rounding.
TEST(FieldsLayered64, TwoEqualLayersGiveTheHomogeneousSphere) {
  struct Case {
    double inner, x;
    C m;
  };
  for (const Case& c :
       {Case{0.7, 1.5, {1.5, 0.1}}, Case{4.0, 8.0, {1.33, 0.0}}, Case{6.0, 12.0, {2.0, 1.0}}}) {
    const std::vector<double> points = pointsAround(c.x, 300, 7);
    const callvorel::Fields64 one = callvorel::fields64(c.x, c.m, points);
    const callvorel::Fields64 two = callvorel::fieldsLayered64(std::vector<double>{c.inner, c.x},
                                                               std::vector<C>{c.m, c.m}, points);
    double worst = 0;
    for (std::size_t k = 0; k < one.e.size(); ++k)
      worst = std::max({worst, std::abs(one.e[k] - two.e[k]), std::abs(one.h[k] - two.h[k])});
    EXPECT_LE(worst, 1e-13) << "x=" << c.x << " m=" << c.m;
  }
}

TEST(FieldsLayered64, OneLayerGivesTheHomogeneousBits) {
  const std::vector<double> points = pointsAround(5.0, 100, 9);
  const callvorel::Fields64 one = callvorel::fields64(5.0, {1.5, 0.2}, points);
  const callvorel::Fields64 layered =
      callvorel::fieldsLayered64(std::vector<double>{5.0}, std::vector<C>{{1.5, 0.2}}, points);
  // Comparing bytes is stricter than ==, as it also tells +0 from -0.
  EXPECT_EQ(std::memcmp(one.e.data(), layered.e.data(), one.e.size() * sizeof(C)), 0);
  EXPECT_EQ(std::memcmp(one.h.data(), layered.h.data(), one.h.size() * sizeof(C)), 0);
}

TEST(FieldsLayered64, SameBitsOnEveryPathAndThreadCount) {
  const Layers& s = kSpheres[4];
  const std::vector<double> points = pointsAround(s.x.back(), 2001, 11);
  callvorel::Fields64 first;
  bool have = false;
  for (const scattering::SimdTargetRow& row : scattering::simdTargets()) {
    if (!scattering::simdTargetAvailable(row.target)) continue;
    // Declared in the loop body, so it exists while both thread counts run on this row's target.
    testing_support::ForcedPath forced(row.target);
    for (unsigned threads : {1u, 3u}) {
      const callvorel::Fields64 f = callvorel::fieldsLayered64(s.x, s.m, points, threads);
      // The first available target with one thread becomes the reference; its run with three
      // threads and all runs of later targets are compared with it.
      if (!have) {
        first = f;
        have = true;
        continue;
      }
      EXPECT_EQ(std::memcmp(f.e.data(), first.e.data(), f.e.size() * sizeof(C)), 0) << row.name;
      EXPECT_EQ(std::memcmp(f.h.data(), first.h.data(), f.h.size() * sizeof(C)), 0) << row.name;
      EXPECT_EQ(std::memcmp(f.error.data(), first.error.data(), f.error.size() * sizeof(double)), 0)
          << row.name;
    }
  }
  // Equal bytes would also accept the same NaN from every path, so the reference itself is
  // checked. Its points include the centre and the z axis, where spherical coordinates are
  // singular.
  for (const C& v : first.e)
    EXPECT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag()));
}

TEST(FieldsLayered64, RefusesBadLayers) {
  const std::vector<double> p = {0, 0, 1};
  // Here the sizes decrease; the next call has two sizes but one index.
  EXPECT_THROW(callvorel::fieldsLayered64(std::vector<double>{2, 1}, std::vector<C>{1.5, 1.5}, p),
               std::invalid_argument);
  EXPECT_THROW(callvorel::fieldsLayered64(std::vector<double>{1, 2}, std::vector<C>{1.5}, p),
               std::invalid_argument);
  // Order and list lengths are valid here, so the outer size of 2e6 is what must be refused.
  EXPECT_THROW(callvorel::fieldsLayered64(std::vector<double>{1, 2e6}, std::vector<C>{1.5, 1.5}, p),
               std::invalid_argument);
  // Two coordinates do not make a whole x, y, z triple.
  EXPECT_THROW(callvorel::fieldsLayered64(std::vector<double>{1, 2}, std::vector<C>{1.5, 1.5},
                                          std::vector<double>{0, 0}),
               std::invalid_argument);
}

}  // namespace
