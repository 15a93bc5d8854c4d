// The series loop over its two coefficient sources: a layered source handed the homogeneous
// sphere's own D_n/m and m D_n must give every term and every sum of the homogeneous source bit for
// bit, in both NaN orders, for lossless, absorbing and large spheres (psi_n above x by its
// quotient of D_n(x)).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/consumers/efficiency_sums.hpp"
#include "scattering/series/layered_source.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/series/series_loop.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/series/sphere_source.hpp"
#include "scattering/simd/angular_path.hpp"

namespace {

using scattering::Complex64;
using scattering::NaNOrder;
using scattering::SphereTerm;

std::vector<std::uint64_t> words(const SphereTerm& t) {
  return {std::bit_cast<std::uint64_t>(t.a.re),      std::bit_cast<std::uint64_t>(t.a.im),
          std::bit_cast<std::uint64_t>(t.b.re),      std::bit_cast<std::uint64_t>(t.b.im),
          std::bit_cast<std::uint64_t>(t.absorbedA), std::bit_cast<std::uint64_t>(t.absorbedB)};
}

std::vector<std::uint64_t> words(const scattering::SeriesSums<double>& s) {
  return {std::bit_cast<std::uint64_t>(s.Q),       std::bit_cast<std::uint64_t>(s.G),
          std::bit_cast<std::uint64_t>(s.ext),     std::bit_cast<std::uint64_t>(s.abs),
          std::bit_cast<std::uint64_t>(s.back.re), std::bit_cast<std::uint64_t>(s.back.im)};
}

// One sphere's tables: D_n(m x), D_n(x) above x, and the layered source's stand-ins for D_n/m and
// m D_n formed as the homogeneous source forms them.
struct Tables {
  scattering::SeriesInput in;
  std::vector<Complex64> D, tm, te;
  std::vector<double> Dx;
};

template <NaNOrder O>
void fill(Tables& t, double x, Complex64 m) {
  const scattering::SphereSize64 size = scattering::sphereSize64(x, m);
  const std::int32_t N = size.length.N, nstart = size.length.NSTART;
  t.D.assign(static_cast<std::size_t>(nstart) + 1, {0.0, 0.0});
  t.Dx.assign(static_cast<std::size_t>(nstart) + 1, 0.0);
  t.tm.assign(static_cast<std::size_t>(N) + 1, {0.0, 0.0});
  t.te = t.tm;
  scattering::logDerivativeDownward<O>(scattering::timesReal<NaNOrder::Ordered>(m, x), nstart,
                                       t.D.data());
  const std::int32_t upwardEnd = scattering::psiUpwardEnd(x, N);
  scattering::realLogDerivativeDownward(x, nstart, upwardEnd, t.Dx.data());
  for (std::int32_t k = 1; k <= N; ++k) {
    t.tm[k] = scattering::smithQuotient<O>(t.D[k], m);
    t.te[k] = scattering::times<O>(m, t.D[k]);
  }
  t.in = {x, m, N, t.D.data(), upwardEnd, t.Dx.data()};
}

struct Sphere {
  double x;
  Complex64 m;
};

template <NaNOrder O>
void expectSameSeries(const Sphere& s) {
  Tables t;
  fill<O>(t, s.x, s.m);
  {
    scattering::SphereSource<O, true> homogeneous(t.in, false);
    scattering::LayeredSource<O> layered(t.in, t.tm.data(), t.te.data());
    for (std::int32_t k = 1; k <= t.in.N; ++k)
      ASSERT_EQ(words(homogeneous.next(k)), words(layered.next(k))) << "term " << k;
  }
  // The whole loop, with its sums and the amplitudes at three angles on the scalar path.
  const double mu[3] = {1.0, 0.3, -0.8};
  std::vector<double> perAngle[2];
  scattering::SeriesSums<double> sums[2];
  std::vector<Complex64> a[2], b[2];
  for (int side = 0; side < 2; ++side) {
    perAngle[side].assign(9 * 3, 0.0);
    double* p = perAngle[side].data();
    const scattering::AngularTables tables = {mu,     p,      p + 3,  p + 6,  p + 9,
                                              p + 12, p + 15, p + 18, p + 21, p + 24};
    scattering::AngularSweep<O> angular(tables, {nullptr, nullptr}, {3, false},
                                        scattering::AngularPath::Scalar,
                                        scattering::AngularForm::Accurate);
    a[side].assign(static_cast<std::size_t>(t.in.N), {0.0, 0.0});
    b[side] = a[side];
    const scattering::CoefficientOut out = {a[side].data(), b[side].data()};
    if (side == 0) {
      scattering::SphereSource<O, true> source(t.in, false);
      ASSERT_TRUE((scattering::runSeries<O, double>(source, t.in.N, angular, sums[side], &out)));
    } else {
      scattering::LayeredSource<O> source(t.in, t.tm.data(), t.te.data());
      ASSERT_TRUE((scattering::runSeries<O, double>(source, t.in.N, angular, sums[side], &out)));
    }
  }
  EXPECT_EQ(words(sums[0]), words(sums[1]));
  EXPECT_EQ(a[0], a[1]);
  EXPECT_EQ(b[0], b[1]);
  for (std::size_t j = 0; j < perAngle[0].size(); ++j)
    ASSERT_EQ(std::bit_cast<std::uint64_t>(perAngle[0][j]),
              std::bit_cast<std::uint64_t>(perAngle[1][j]))
        << "per-angle value " << j;
}

TEST(CoefficientSource, LayeredSourceOfOneLayerHasTheHomogeneousBits) {
  const Sphere spheres[] = {
      {0.3, {1.33, 0.0}},     // lossless, small: one or two terms
      {5.0, {1.5, 0.01}},     // absorbing
      {40.0, {1.2, -0.002}},  // gain
      {700.0, {2.5, 1.4}},    // large and opaque: psi_n above x by its quotient
  };
  for (const Sphere& s : spheres) {
    SCOPED_TRACE(testing::Message()
                 << "x = " << s.x << ", m = " << s.m.re << " + " << s.m.im << "i");
    expectSameSeries<NaNOrder::Ordered>(s);
    expectSameSeries<NaNOrder::Free>(s);
  }
}

}  // namespace
