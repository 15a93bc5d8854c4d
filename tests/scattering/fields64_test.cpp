// The binary64 fields at points by physics that needs no reference: tangential fields continuous
// across the surface, the far field against S_1 and S_2, the absorbed power from the Poynting
// flux; the same bits on every path and thread count; and the refused inputs.
#include "callvorel/fields64.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "support/field_geometry.hpp"
#include "support/forced_path.hpp"

namespace {

using C = std::complex<double>;

using testing_support::tangential;

// Each direction gets two points, one on either side of the surface, and the tangential parts of E
// and H there must agree. The normal part is left out because E's normal component jumps where the
// refractive index changes.
TEST(Fields64, TangentialFieldsContinuousAcrossTheSurface) {
  struct Sphere {
    double x;
    C m;
  };
  const Sphere spheres[] = {{0.1, {1.5, 0.01}}, {1, {0.2, 3}},       {10, {1.5, 0.1}},
                            {30, {2.5, 0}},     {100, {1.33, 1e-3}}, {100, {4, 2}}};
  // The fixed seed gives the same directions on each run with one standard library, so a failure
  // can be repeated.
  std::mt19937_64 rng(30);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const Sphere& s : spheres) {
    std::vector<double> points;
    std::vector<double> directions;
    for (int k = 0; k < 20; ++k) {
      double u[3] = {unit(rng), unit(rng), unit(rng)};
      // On the axis the azimuth is undefined and sin(theta) is 0, a case random directions would
      // hardly ever hit.
      if (k == 0) u[0] = u[1] = 0;  // on the z axis
      const double norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      for (double& c : u)
        c /= norm;
      directions.insert(directions.end(), u, u + 3);
      // just inside and just outside, 1e-13 x apart
      for (double r : {s.x * (1 - 5e-14), s.x * (1 + 5e-14)})
        for (double c : u)
          points.push_back(c * r);
    }
    const callvorel::Fields64 f = callvorel::fields64(s.x, s.m, points);
    double worst = 0;
    for (int k = 0; k < 20; ++k) {
      const double* u = &directions[3 * static_cast<std::size_t>(k)];
      for (const auto* field : {&f.e, &f.h}) {
        // Two points of three components make six values per direction, the inner point first: for
        // k = 2 the inner field starts at 12 and the outer at 15.
        const std::vector<C> in = tangential(&(*field)[6 * static_cast<std::size_t>(k)], u);
        const std::vector<C> out = tangential(&(*field)[6 * static_cast<std::size_t>(k) + 3], u);
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(in[c] - out[c]));
      }
    }
    // The bound is absolute and also has to cover the field's real change across the gap, which is
    // 1e-11 wide at x = 100.
    EXPECT_LE(worst, 1e-10) << "x=" << s.x << " m=" << s.m;
  }
}

TEST(Fields64, FarFieldGivesTheAmplitudes) {
  // At phi = 30 degrees neither cos(phi) nor sin(phi) is 0. For incident light polarised along x
  // these are the factors of S_2 and S_1, so both amplitudes show in the field.
  const double x = 1.0, theta = 60.0, phi = 30.0;
  const C m{1.5, 0.1};
  const callvorel::Scattering64 amp =
      callvorel::scatter64(x, m, callvorel::anglesInDegrees(std::vector<double>{theta}));
  C s1, s2;
  testing_support::farFieldAmplitudes(
      [&](const std::vector<double>& p) { return callvorel::fields64(x, m, p).e; }, theta, phi, s1,
      s2);
  EXPECT_LE(std::abs(s1 - amp.s1[0]), 1e-7 * std::abs(amp.s1[0]));
  EXPECT_LE(std::abs(s2 - amp.s2[0]), 1e-7 * std::abs(amp.s2[0]));
}

TEST(Fields64, PoyntingFluxThroughASphereGivesQabs) {
  struct Sphere {
    double x;
    C m;
  };
  for (const Sphere& s : {Sphere{1.0, {1.5, 0.1}}, Sphere{3.0, {0.3, 2.5}}}) {
    // The surface lies at 1.5 x, outside the sphere. Nothing absorbs between the two, so the net
    // power flowing in through it is what the sphere absorbs.
    const testing_support::FluxSphere sphere = testing_support::fluxSphere(1.5 * s.x, 80, 48);
    const callvorel::Fields64 f = callvorel::fields64(s.x, s.m, sphere.points);
    const double qabs = testing_support::absorptionFromFlux(sphere, f.e, f.h, s.x);
    const callvorel::Scattering64 r = callvorel::scatter64(s.x, s.m, callvorel::angleGrid(2));
    EXPECT_NEAR(qabs, r.qabs, 1e-10 * r.qabs) << "x=" << s.x;
  }
}

TEST(Fields64, SameBitsOnEveryPathAndThreadCount) {
  const double x = 60;
  const C m{1.5, 0.01};
  std::mt19937_64 rng(61);
  std::uniform_real_distribution<double> unit(-2.0 * x, 2.0 * x);
  std::vector<double> points;
  // With the four points added below there are 3005, which is no multiple of 2, 4 or 8, so vectors
  // of those widths leave a remainder. The cube reaches 2x each way and so holds points inside and
  // outside the sphere.
  for (int k = 0; k < 3001; ++k)
    points.insert(points.end(), {unit(rng), unit(rng), unit(rng)});
  // Special places: the centre, the surface on the axis, the axis on the negative side, and a
  // point so far out that its squared distance, 1e280, is still finite.
  points.insert(points.end(), {0, 0, 0, 0, 0, x, 0, 0, -3 * x, 1e140, 0, 0});
  callvorel::Fields64 first;
  bool have = false;
  for (const scattering::SimdTargetRow& row : scattering::simdTargets()) {
    if (!scattering::simdTargetAvailable(row.target)) continue;
    testing_support::ForcedPath forced(row.target);
    for (unsigned threads : {1u, 3u, 0u}) {
      const callvorel::Fields64 f = callvorel::fields64(x, m, points, threads);
      // The first available target with one thread becomes the standard, and each later run is
      // compared with it.
      if (!have) {
        first = f;
        have = true;
        continue;
      }
      EXPECT_EQ(std::memcmp(f.e.data(), first.e.data(), f.e.size() * sizeof(C)), 0)
          << row.name << " threads " << threads;
      EXPECT_EQ(std::memcmp(f.h.data(), first.h.data(), f.h.size() * sizeof(C)), 0)
          << row.name << " threads " << threads;
      EXPECT_EQ(std::memcmp(f.error.data(), first.error.data(), f.error.size() * sizeof(double)), 0)
          << row.name << " threads " << threads;
    }
  }
  // memcmp would also accept identical NaNs, so finiteness is checked separately. The first result
  // is enough, as the others must match its bits.
  for (const C& v : first.e)
    EXPECT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag()));
}

TEST(Fields64, RefusesBadInputsBeforeAnyWork) {
  const C m{1.5, 0.01};
  const double nan = std::nan("");
  struct Case {
    const char* what;
    double x;
    C m;
    std::vector<double> points;
    const char* message;
  };
  // Each message fragment ties the refusal to its own cause. Points count from 0, so the NaN in
  // the second triple is "point 1". In the case of three 9e149 the length is 9e149 sqrt(3), about
  // 1.56e150, so the length is what must be refused there.
  const Case cases[] = {
      {"NaN point", 1, m, {0, 0, 0, 1, nan, 0}, "point 1"},
      {"infinite point", 1, m, {INFINITY, 0, 0}, "not finite"},
      {"wrong shape", 1, m, {0, 0, 0, 1}, "not 3 per point"},
      {"beyond range", 1, m, {1e200, 0, 0}, "beyond"},
      {"|p| beyond range", 1, m, {9e149, 9e149, 9e149}, "beyond"},
      {"x too large", 2e5, m, {0, 0, 0}, "range"},
      {"x too small", 1e-9, m, {0, 0, 0}, "range"},
      {"gain", 1, {1.5, -0.1}, {0, 0, 0}, "gain"},
  };
  for (const Case& c : cases) {
    try {
      callvorel::fields64(c.x, c.m, c.points);
      // Reached only when nothing was thrown; the failure is recorded and the remaining cases
      // still run.
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  const std::vector<double> one = {1, 2, 3};
  // The point and sphere are valid, so the stop request is the only reason to throw, even with a
  // single point to do.
  EXPECT_THROW(callvorel::fields64(1, m, one, 0, false, [] { return true; }),
               callvorel::BatchStopped);
}

}  // namespace
