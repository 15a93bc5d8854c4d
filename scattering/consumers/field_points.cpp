/*
 * Computes the Cartesian E and H and an error estimate at a list of points around a sphere.
 * computeFieldPoints takes each point's geometry, puts it in the pending group of the medium or of
 * the region that holds it, and runs the kernel when a group has as many points as the kernel has
 * lanes. The sums come back per lane, are multiplied by the point's exponential scale inside the
 * sphere, and storePoint turns them into vectors at the point's place in the caller's arrays.
 * Groups still part full after the last point are flushed at the end.
 */
#include "scattering/consumers/field_points.hpp"

#include <cmath>
#include <cstdint>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/consumers/scaled_bessel.hpp"
#include "scattering/simd/angular_path.hpp"
#include "scattering/simd/simd_targets.hpp"

#define CALLVOREL_FIELD_TARGET
#include "scattering/consumers/field_order_kernel.hpp"

namespace scattering {

extern const FieldLaneKernel kScalarFieldKernel{1, field_kernel::outsideLanes<double, bool, 1>,
                                                field_kernel::insideLanes<double, bool, 1>,
                                                field_kernel::shellOutgoingLanes<double, bool, 1>};

// Falls back to the one-lane kernel when the active path's row has no lane kernel, so the
// reference is valid on every processor.
const FieldLaneKernel& activeFieldKernel() {
  const FieldLaneKernel* lanes = simdTargetRow(activeAngularPath()).fieldLanes;
  return lanes != nullptr ? *lanes : kScalarFieldKernel;
}

namespace {

// The most points of an outside group (the widest kernel's lanes).
constexpr int kMaxFieldLanes = 8;

// A point's geometry: |p|, and the angles' sines and cosines (theta = 0 and phi = 0 on the z axis
// and at the origin, where the Cartesian fields do not depend on them).
struct PointGeometry {
  double rho, mu, sinTheta, cosPhi, sinPhi;
};

// Takes sin theta as rxy / rho, not from 1 - mu * mu, which would lose digits near the z axis. The
// point (3, 0, 4) gives rho 5, mu 0.8, sinTheta 0.6, cosPhi 1, sinPhi 0. The initial values stand
// wherever a division by a zero radius would otherwise occur.
PointGeometry geometryOf(const double* p) {
  const double xy2 = p[0] * p[0] + p[1] * p[1];
  const double rho = std::sqrt(xy2 + p[2] * p[2]);
  const double rxy = std::sqrt(xy2);
  PointGeometry g{rho, 1.0, 0.0, 1.0, 0.0};
  if (rho > 0) {
    g.mu = p[2] / rho;
    g.sinTheta = rxy / rho;
  }
  if (rxy > 0) {
    g.cosPhi = p[0] / rxy;
    g.sinPhi = p[1] / rxy;
  }
  return g;
}

// The fewest orders of every point: past n = x the coefficients fall off.
int minOrdersOf(const FieldSeries& series) {
  // For x = 10.3 this is 11: no lane may stop before order 11, even if two successive bounds are
  // already small.
  return static_cast<int>(std::floor(series.x)) + 1;
}

Complex64 timesReal(Complex64 a, double c) {
  return {a.re * c, a.im * c};
}
// s += t c, the sums and the bound of a shell's outgoing part added to its regular part's.
void addScaled(PointSums& s, const PointSums& t, double c) {
  // Both arrays must list the sums in the same order, since entries are paired by position.
  Complex64* to[] = {&s.ar, &s.at, &s.ap, &s.br, &s.bt, &s.bp};
  const Complex64* from[] = {&t.ar, &t.at, &t.ap, &t.br, &t.bt, &t.bp};
  for (int k = 0; k < 6; ++k)
    *to[k] = {to[k]->re + from[k]->re * c, to[k]->im + from[k]->im * c};
  s.bound = s.bound + t.bound * c;
}

Complex64 plus3(Complex64 a, Complex64 b, Complex64 c) {
  return {a.re + b.re + c.re, a.im + b.im + c.im};
}

// The Cartesian E and H of a point from its sums, the incident wave added outside.
void storePoint(const PointSums& s, const PointGeometry& g, const double* p, bool outside,
                Complex64* e, Complex64* h, double* error) {
  const double cosTheta = g.mu;
  // The phi factors, and sin theta in the radial parts, are left out of the series and enter only
  // here, so the kernels need no more of the angles than mu.
  const Complex64 er = timesReal(s.ar, g.cosPhi * g.sinTheta);
  const Complex64 et = timesReal(s.at, g.cosPhi);
  const Complex64 ep = timesReal(s.ap, -g.sinPhi);
  const Complex64 hr = timesReal(s.br, g.sinPhi * g.sinTheta);
  const Complex64 ht = timesReal(s.bt, g.sinPhi);
  const Complex64 hp = timesReal(s.bp, g.cosPhi);
  const double stcp = g.sinTheta * g.cosPhi, stsp = g.sinTheta * g.sinPhi;
  const double ctcp = cosTheta * g.cosPhi, ctsp = cosTheta * g.sinPhi;
  // The rows are x, y and z of the spherical unit vectors; the phi direction has no z part, hence
  // the zero term.
  Complex64 ev[3] = {plus3(timesReal(er, stcp), timesReal(et, ctcp), timesReal(ep, -g.sinPhi)),
                     plus3(timesReal(er, stsp), timesReal(et, ctsp), timesReal(ep, g.cosPhi)),
                     plus3(timesReal(er, cosTheta), timesReal(et, -g.sinTheta), {0.0, 0.0})};
  Complex64 hv[3] = {plus3(timesReal(hr, stcp), timesReal(ht, ctcp), timesReal(hp, -g.sinPhi)),
                     plus3(timesReal(hr, stsp), timesReal(ht, ctsp), timesReal(hp, g.cosPhi)),
                     plus3(timesReal(hr, cosTheta), timesReal(ht, -g.sinTheta), {0.0, 0.0})};
  // The medium's series holds the scattered field alone, so the incident wave exp(i z), with E
  // along x and H along y, is added. Inside, the series is already the whole field.
  if (outside) {
    const Complex64 wave{std::cos(p[2]), std::sin(p[2])};
    ev[0] = {ev[0].re + wave.re, ev[0].im + wave.im};
    hv[1] = {hv[1].re + wave.re, hv[1].im + wave.im};
  }
  for (int k = 0; k < 3; ++k) {
    if (e != nullptr) e[k] = ev[k];
    if (h != nullptr) h[k] = hv[k];
  }
  if (error != nullptr) *error = s.bound;
}

}  // namespace

// Points of one region waiting for a group of the kernel's lanes.
template <class Lane>
struct PendingGroup {
  // Position of the point in the caller's arrays; points leave in group order, so this is what
  // puts results back in place.
  std::size_t index[kMaxFieldLanes];
  PointGeometry geometry[kMaxFieldLanes];
  Lane lanes[kMaxFieldLanes];
  // Set for inside points only; outside sums are used as the kernel returns them.
  double scale[kMaxFieldLanes];
  ShellPoint shell[kMaxFieldLanes];  // a shell's points for its outgoing part
  double shellScale[kMaxFieldLanes];
  // Below kernel.lanes between points, because a group is flushed as soon as it is full. The
  // arrays therefore need kernel.lanes to be at most kMaxFieldLanes.
  int filled = 0;
};

void computeFieldPoints(const FieldSeries& series, const double* p, std::size_t count, Complex64* e,
                        Complex64* h, double* error, const FieldLaneKernel& kernel,
                        FieldStorage& storage) {
  const FieldRegion& medium = series.regions.back();
  const int minOrders = minOrdersOf(series);
  // Null stays null here, so storePoint can test the pointer of each output it may skip.
  const auto at = [](Complex64* v, std::size_t i) { return v == nullptr ? v : v + 3 * i; };
  const auto one = [](double* v, std::size_t i) { return v == nullptr ? v : v + i; };
  PointSums sums[kMaxFieldLanes], shellSums[kMaxFieldLanes];
  // Each group's points stored; the lanes past `filled` repeat the first point.
  const auto store = [&](auto& group, bool outside, bool shell = false) {
    for (int l = 0; l < group.filled; ++l) {
      const std::size_t i = group.index[l];
      PointSums s = sums[l];
      if (!outside) {
        const double c = group.scale[l];
        for (Complex64* v : {&s.ar, &s.at, &s.ap, &s.br, &s.bt, &s.bp})
          *v = {v->re * c, v->im * c};
        s.bound = s.bound * c;
      }
      // Added after the regular part is scaled, because the outgoing part carries its own,
      // different exponential.
      if (shell) addScaled(s, shellSums[l], group.shellScale[l]);
      storePoint(s, group.geometry[l], p + 3 * i, outside, at(e, i), at(h, i), one(error, i));
    }
    group.filled = 0;
  };
  PendingGroup<OutsidePoint> outside;
  // One group per region except the medium, which has its own group above.
  std::vector<PendingGroup<InsidePoint>> inside(series.regions.size() - 1);
  const auto flushOutside = [&]() {
    // The kernel loads every lane, so unused ones need valid input. A copy of the first point
    // stops at the same order as that point and so adds no orders to the group.
    for (int l = outside.filled; l < kernel.lanes; ++l)
      outside.lanes[l] = outside.lanes[0];
    kernel.outside(medium, minOrders, outside.lanes, sums);
    store(outside, true);
  };
  const auto flushInside = [&](std::size_t r) {
    PendingGroup<InsidePoint>& group = inside[r];
    for (int l = group.filled; l < kernel.lanes; ++l)
      group.lanes[l] = group.lanes[0];
    // The size depends on the region's orders and the lane count, so it is set before each run,
    // and data() is taken only after the resize.
    storage.scratch.resize(insideScratch(series.regions[r], kernel.lanes));
    kernel.inside(series.regions[r], minOrders, group.lanes, sums, storage.scratch.data());
    const bool shell = !series.regions[r].shellOutgoing.empty();
    if (shell) {
      for (int l = group.filled; l < kernel.lanes; ++l)
        group.shell[l] = group.shell[0];
      // Goes to its own array because sums still holds the regular part of the same points.
      kernel.shellOutgoing(series.regions[r], minOrders, group.shell, shellSums);
    }
    store(group, false, shell);
  };
  for (std::size_t i = 0; i < count; ++i) {
    const PointGeometry g = geometryOf(p + 3 * i);
    // A point exactly on the surface, rho == x, counts as inside.
    if (g.rho > series.x) {
      const int l = outside.filled++;
      outside.index[l] = i;
      outside.geometry[l] = g;
      outside.lanes[l] = {g.rho, 1.0 / g.rho, std::cos(g.rho), std::sin(g.rho), g.mu};
      if (outside.filled == kernel.lanes) flushOutside();
      continue;
    }
    std::size_t r = 0;
    // A point on an interface belongs to the inner region. The search relies on outer radii that
    // grow and on some region below the medium reaching series.x.
    while (series.regions[r].outer < g.rho)
      ++r;
    const FieldRegion& region = series.regions[r];
    PendingGroup<InsidePoint>& group = inside[r];
    const int l = group.filled++;
    const Complex64 z{region.m.re * g.rho, region.m.im * g.rho};
    const int orders = static_cast<int>(region.orders.size());
    group.index[l] = i;
    group.geometry[l] = g;
    // The recurrence starts for orders + 1, since the derivative of the last order needs the
    // radial function one order above it.
    group.lanes[l] = {z, besselRatioStart(orders + 1, z), scaledSinc(z), g.mu};
    // the scale of the radial functions and coefficients: exp(|Im m| |p|) exp(-|Im m| outer)
    group.scale[l] = std::exp(std::fabs(z.im) - std::fabs(region.m.im * region.outer));
    if (!region.shellOutgoing.empty()) {
      group.shell[l] = {z, smithQuotient<NaNOrder::Free>({1.0, 0.0}, z), std::cos(z.re),
                        std::sin(z.re), g.mu};
      // exp(-Im(m) (|p| - ref)), at most 1
      group.shellScale[l] = std::exp(-(z.im - region.m.im * shellReference(region)));
    }
    if (group.filled == kernel.lanes) flushInside(r);
  }
  if (outside.filled > 0) flushOutside();
  for (std::size_t r = 0; r < inside.size(); ++r)
    if (inside[r].filled > 0) flushInside(r);
}

}  // namespace scattering
