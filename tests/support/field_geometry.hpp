// Helpers of the field tests: the tangential part of a field at a surface, the flux through a
// sphere around the particle, and the far field's amplitudes.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace testing_support {

// The tangential part of v at the unit direction u.
inline std::vector<std::complex<double>> tangential(const std::complex<double>* v,
                                                    const double* u) {
  const std::complex<double> normal = v[0] * u[0] + v[1] * u[1] + v[2] * u[2];
  return {v[0] - normal * u[0], v[1] - normal * u[1], v[2] - normal * u[2]};
}

// Gauss-Legendre nodes and weights on [-1, 1].
inline void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights) {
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

// The points of a sphere of `radius` for the flux through it: Gauss-Legendre in cos theta,
// evenly in phi, each with its weight (area element).
struct FluxSphere {
  double radius;
  std::vector<double> points, weights;
};
inline FluxSphere fluxSphere(double radius, int nTheta, int nPhi) {
  const double pi = std::acos(-1.0);
  std::vector<double> mu, w;
  gaussLegendre(nTheta, mu, w);
  FluxSphere s{radius, {}, {}};
  for (std::size_t i = 0; i < mu.size(); ++i)
    for (int j = 0; j < nPhi; ++j) {
      const double st = std::sqrt(1 - mu[i] * mu[i]), phi = 2 * pi * j / nPhi;
      s.points.insert(s.points.end(),
                      {radius * st * std::cos(phi), radius * st * std::sin(phi), radius * mu[i]});
      s.weights.push_back(w[i] * (2 * pi / nPhi) * radius * radius);
    }
  return s;
}

// -(1/2) Re closed integral of (E x H*) . r_hat over the sphere, over the incident intensity
// 1/2 and the area pi x^2: the absorption efficiency (areas in units of 1/k^2).
inline double absorptionFromFlux(const FluxSphere& s, const std::vector<std::complex<double>>& ev,
                                 const std::vector<std::complex<double>>& hv, double x) {
  double flux = 0;
  for (std::size_t q = 0; q < s.weights.size(); ++q) {
    const std::complex<double>* e = &ev[3 * q];
    const std::complex<double>* h = &hv[3 * q];
    const std::complex<double> sx = e[1] * std::conj(h[2]) - e[2] * std::conj(h[1]);
    const std::complex<double> sy = e[2] * std::conj(h[0]) - e[0] * std::conj(h[2]);
    const std::complex<double> sz = e[0] * std::conj(h[1]) - e[1] * std::conj(h[0]);
    const double* p = &s.points[3 * q];
    const double sr = 0.5 * (sx.real() * p[0] + sy.real() * p[1] + sz.real() * p[2]) / s.radius;
    flux += sr * s.weights[q];
  }
  return -flux / (0.5 * std::acos(-1.0) * x * x);
}

// S_1 and S_2 at (theta, phi) in degrees from the total E far out, E_sca,theta -> exp(i rho) /
// (-i rho) cos phi S_2, E_sca,phi -> -exp(i rho)/(-i rho) sin phi S_1, the 1/rho corrections
// removed by Richardson extrapolation from rho = 2e4 and 4e4. electric(p) gives E at the point p.
template <class Electric>
void farFieldAmplitudes(Electric electric, double theta, double phi, std::complex<double>& s1,
                        std::complex<double>& s2) {
  using C = std::complex<double>;
  const double deg = std::acos(-1.0) / 180;
  const double st = std::sin(theta * deg), ct = std::cos(theta * deg);
  const double sp = std::sin(phi * deg), cp = std::cos(phi * deg);
  const double e_theta[3] = {ct * cp, ct * sp, -st}, e_phi[3] = {-sp, cp, 0};
  C s1Est[2], s2Est[2];
  const double radii[2] = {2e4, 4e4};
  for (int k = 0; k < 2; ++k) {
    const double r = radii[k];
    const std::vector<double> p = {r * st * cp, r * st * sp, r * ct};
    const std::vector<C> e = electric(p);
    const C wave = std::exp(C(0, p[2]));
    const C sca[3] = {e[0] - wave, e[1], e[2]};
    const C et = sca[0] * e_theta[0] + sca[1] * e_theta[1] + sca[2] * e_theta[2];
    const C ep = sca[0] * e_phi[0] + sca[1] * e_phi[1] + sca[2] * e_phi[2];
    const C spherical = std::exp(C(0, r)) / C(0, -r);
    s2Est[k] = et / (spherical * cp);
    s1Est[k] = -ep / (spherical * sp);
  }
  s1 = 2.0 * s1Est[1] - s1Est[0];
  s2 = 2.0 * s2Est[1] - s2Est[0];
}

}  // namespace testing_support
