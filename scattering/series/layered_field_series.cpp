/*
 * Turns the per-layer coefficients of a layered sphere into a list of radial regions, core first
 * and the unbounded medium last. The series length is fixed first, since the coefficient solve and
 * each region's loop share its N; each layer's coefficients are then rescaled by exponentials of
 * its index and radii.
 */
#include "scattering/series/layered_field_series.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "scattering/series/field_series.hpp"
#include "scattering/series/layered_fields.hpp"

namespace scattering {

namespace {

Complex64 scaled(Complex64 a, double c) {
  return {a.re * c, a.im * c};
}
Complex64 negated(Complex64 a) {
  return {-a.re, -a.im};
}

// The field's length: fieldOrders(x) terms, the downward recurrences started above them and
// above every |m_l x| as the layered series starts them.
SeriesLength64 fieldLength(const LayeredSphere& sphere) {
  SeriesLength64 length;
  length.N = fieldSeriesOrders(sphere.x.back());
  const double m = std::fmax(static_cast<double>(length.N), std::ceil(largestModulusMx(sphere)));
  // With N = 12 and a largest |m_l x| of 19.3, m is 20, the cube root rounds up to 3, and NSTART =
  // 20 + 15 + 48 = 83.
  length.NSTART = static_cast<std::int32_t>(m + 15.0 + 16.0 * std::ceil(std::cbrt(m)));
  return length;
}

}  // namespace

FieldSeries layeredFieldSeries(const LayeredSphere& sphere) {
  const SeriesLength64 length = fieldLength(sphere);
  LayeredStorage storage;
  const LayeredFieldCoefficients f = layeredFieldCoefficients(sphere, length, storage);
  const std::size_t layers = sphere.x.size();
  const auto count = static_cast<std::size_t>(length.N);
  FieldSeries series;
  series.x = sphere.x.back();
  for (std::size_t l = 0; l < layers; ++l) {
    const Complex64 m = sphere.m[l];
    FieldRegion region{m, l == 0 ? 0.0 : sphere.x[l - 1], sphere.x[l], false, {}};
    // the regular part times exp(|Im m| outer), the outgoing part times exp(-Im(m) ref)
    const double regular = std::exp(std::fabs(m.im * region.outer));
    // The region's bounds must already be set here. Unlike the regular factor, this exponent keeps
    // the sign of Im m; in a lossless layer both factors are 1.
    const double outgoing = std::exp(-(m.im * shellReference(region)));
    region.orders.reserve(count);
    if (l > 0) region.shellOutgoing.reserve(count);
    for (int n = 1; n <= length.N; ++n) {
      // Layers vary fastest and orders start at 1: with three layers, n = 2 and l = 1 give k = 4.
      const std::size_t k = static_cast<std::size_t>(n - 1) * layers + l;
      region.orders.push_back(orderCoefficients(n, m, scaled(f.teRegular[k], regular),
                                                scaled(f.tmRegular[k], regular)));
      // The core has no outgoing part, so its shellOutgoing stays empty.
      if (l > 0)
        region.shellOutgoing.push_back(orderCoefficients(n, m, scaled(f.teOutgoing[k], outgoing),
                                                         scaled(f.tmOutgoing[k], outgoing)));
    }
    series.regions.push_back(std::move(region));
  }
  FieldRegion medium{{1.0, 0.0}, series.x, std::numeric_limits<double>::infinity(), true, {}};
  medium.orders.reserve(count);
  for (int n = 1; n <= length.N; ++n) {
    const auto k = static_cast<std::size_t>(n - 1);
    // TE comes first, hence b before a. The index is real, so no exponential factor is needed.
    medium.orders.push_back(orderCoefficients(n, {1.0, 0.0}, negated(f.b[k]), negated(f.a[k])));
  }
  series.regions.push_back(std::move(medium));
  return series;
}

}  // namespace scattering
