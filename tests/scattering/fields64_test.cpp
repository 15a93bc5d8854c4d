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
#include "support/forced_path.hpp"

namespace {

using C = std::complex<double>;

// The tangential part of v at the unit direction u.
std::vector<C> tangential(const C* v, const double* u) {
  const C normal = v[0] * u[0] + v[1] * u[1] + v[2] * u[2];
  return {v[0] - normal * u[0], v[1] - normal * u[1], v[2] - normal * u[2]};
}

TEST(Fields64, TangentialFieldsContinuousAcrossTheSurface) {
  struct Sphere {
    double x;
    C m;
  };
  const Sphere spheres[] = {{0.1, {1.5, 0.01}}, {1, {0.2, 3}},       {10, {1.5, 0.1}},
                            {30, {2.5, 0}},     {100, {1.33, 1e-3}}, {100, {4, 2}}};
  std::mt19937_64 rng(30);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const Sphere& s : spheres) {
    std::vector<double> points;
    std::vector<double> directions;
    for (int k = 0; k < 20; ++k) {
      double u[3] = {unit(rng), unit(rng), unit(rng)};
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
        const std::vector<C> in = tangential(&(*field)[6 * static_cast<std::size_t>(k)], u);
        const std::vector<C> out = tangential(&(*field)[6 * static_cast<std::size_t>(k) + 3], u);
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(in[c] - out[c]));
      }
    }
    EXPECT_LE(worst, 1e-10) << "x=" << s.x << " m=" << s.m;
  }
}

TEST(Fields64, FarFieldGivesTheAmplitudes) {
  // E_sca,theta -> exp(i rho)/(-i rho) cos phi S_2, E_sca,phi -> -exp(i rho)/(-i rho) sin phi S_1;
  // the 1/rho corrections removed by Richardson extrapolation from rho and 2 rho.
  const double x = 1.0, theta = 60.0, phi = 30.0;
  const C m{1.5, 0.1};
  const double deg = std::acos(-1.0) / 180;
  const double st = std::sin(theta * deg), ct = std::cos(theta * deg);
  const double sp = std::sin(phi * deg), cp = std::cos(phi * deg);
  const double e_theta[3] = {ct * cp, ct * sp, -st}, e_phi[3] = {-sp, cp, 0};
  const callvorel::Scattering64 amp =
      callvorel::scatter64(x, m, callvorel::anglesInDegrees(std::vector<double>{theta}));
  C s1Est[2], s2Est[2];
  const double radii[2] = {2e4, 4e4};
  for (int k = 0; k < 2; ++k) {
    const double r = radii[k];
    const std::vector<double> p = {r * st * cp, r * st * sp, r * ct};
    const callvorel::Fields64 f = callvorel::fields64(x, m, p);
    const C wave = std::exp(C(0, p[2]));
    const C sca[3] = {f.e[0] - wave, f.e[1], f.e[2]};
    const C et = sca[0] * e_theta[0] + sca[1] * e_theta[1] + sca[2] * e_theta[2];
    const C ep = sca[0] * e_phi[0] + sca[1] * e_phi[1] + sca[2] * e_phi[2];
    const C spherical = std::exp(C(0, r)) / C(0, -r);
    s2Est[k] = et / (spherical * cp);
    s1Est[k] = -ep / (spherical * sp);
  }
  const C s1 = 2.0 * s1Est[1] - s1Est[0], s2 = 2.0 * s2Est[1] - s2Est[0];
  EXPECT_LE(std::abs(s1 - amp.s1[0]), 1e-7 * std::abs(amp.s1[0]));
  EXPECT_LE(std::abs(s2 - amp.s2[0]), 1e-7 * std::abs(amp.s2[0]));
}

// Gauss-Legendre nodes and weights on [-1, 1].
void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights) {
  nodes.resize(static_cast<std::size_t>(n));
  weights.resize(static_cast<std::size_t>(n));
  const double pi = std::acos(-1.0);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(pi * (i + 0.75) / (n + 0.5)), dp = 0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1);
      const double dz = p1 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-16) break;
    }
    nodes[static_cast<std::size_t>(i)] = z;
    weights[static_cast<std::size_t>(i)] = 2 / ((1 - z * z) * dp * dp);
  }
}

TEST(Fields64, PoyntingFluxThroughASphereGivesQabs) {
  // -(1/2) Re closed integral of (E x H*) . r_hat over a sphere of radius R around the particle,
  // over the incident intensity 1/2 and the area pi x^2, is Qabs (areas in units of 1/k^2).
  struct Sphere {
    double x;
    C m;
  };
  for (const Sphere& s : {Sphere{1.0, {1.5, 0.1}}, Sphere{3.0, {0.3, 2.5}}}) {
    const int nTheta = 80, nPhi = 48;
    const double radius = 1.5 * s.x, pi = std::acos(-1.0);
    std::vector<double> mu, w;
    gaussLegendre(nTheta, mu, w);
    std::vector<double> points;
    for (int i = 0; i < nTheta; ++i)
      for (int j = 0; j < nPhi; ++j) {
        const double st = std::sqrt(1 - mu[i] * mu[i]), phi = 2 * pi * j / nPhi;
        points.insert(points.end(),
                      {radius * st * std::cos(phi), radius * st * std::sin(phi), radius * mu[i]});
      }
    const callvorel::Fields64 f = callvorel::fields64(s.x, s.m, points);
    double flux = 0;
    for (std::size_t q = 0; q < points.size() / 3; ++q) {
      const C* e = &f.e[3 * q];
      const C* h = &f.h[3 * q];
      const C sx = e[1] * std::conj(h[2]) - e[2] * std::conj(h[1]);
      const C sy = e[2] * std::conj(h[0]) - e[0] * std::conj(h[2]);
      const C sz = e[0] * std::conj(h[1]) - e[1] * std::conj(h[0]);
      const double sr = 0.5 *
                        (sx.real() * points[3 * q] + sy.real() * points[3 * q + 1] +
                         sz.real() * points[3 * q + 2]) /
                        radius;
      flux += sr * w[q / nPhi] * (2 * pi / nPhi) * radius * radius;
    }
    const double qabs = -flux / (0.5 * pi * s.x * s.x);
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
  for (int k = 0; k < 3001; ++k)
    points.insert(points.end(), {unit(rng), unit(rng), unit(rng)});
  points.insert(points.end(), {0, 0, 0, 0, 0, x, 0, 0, -3 * x, 1e140, 0, 0});
  callvorel::Fields64 first;
  bool have = false;
  for (const scattering::SimdTargetRow& row : scattering::simdTargets()) {
    if (!scattering::simdTargetAvailable(row.target)) continue;
    testing_support::ForcedPath forced(row.target);
    for (unsigned threads : {1u, 3u, 0u}) {
      const callvorel::Fields64 f = callvorel::fields64(x, m, points, threads);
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
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  const std::vector<double> one = {1, 2, 3};
  EXPECT_THROW(callvorel::fields64(1, m, one, 0, false, [] { return true; }),
               callvorel::BatchStopped);
}

}  // namespace
