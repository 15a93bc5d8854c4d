// The binary64 fields at points against a high-precision calculation made another way
// (tests/data/reference/near_field_reference.json, made by make_near_field_reference.py beside it):
// mpmath's Bessel and Legendre functions of each order on its own, at 40 digits checked at 60.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "callvorel/fields64.hpp"
#include "support/json_reader.hpp"

namespace {

using testing_support::JsonValue;
using C = std::complex<double>;
using Wide = long double;

double binary64(const JsonValue& v) {
  return std::strtod(v.text.c_str(), nullptr);
}
std::complex<Wide> wideComplex(const JsonValue& pair) {
  return {std::strtold(pair[0].text.c_str(), nullptr), std::strtold(pair[1].text.c_str(), nullptr)};
}

// The tolerance of every component, relative to max(1, |component|).
double fieldTolerance(double x) {
  return x <= 100 ? 1e-12 : 1e-11;
}

TEST(FieldReference64, PointsOfTheHighPrecisionTableWithinTheirTolerances) {
  const JsonValue doc = testing_support::readJsonFile(std::string(CALLVOREL_TEST_DATA) +
                                                      "/reference/near_field_reference.json");
  double worstAll = 0;
  std::string worstWhere;
  std::size_t compared = 0;
  for (const JsonValue& s : doc["spheres"].items) {
    const double x = binary64(s["x"]);
    const C m{binary64(s["m"][0]), binary64(s["m"][1])};
    std::vector<double> points;
    for (const JsonValue& pt : s["points"].items)
      for (const JsonValue& c : pt["p"].items)
        points.push_back(binary64(c));
    const callvorel::Fields64 f = callvorel::fields64(x, m, points);
    for (std::size_t i = 0; i < s["points"].size(); ++i) {
      const JsonValue& pt = s["points"][i];
      const double* p = &points[3 * i];
      const bool inside = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) <= x;
      // A point within an ulp of the surface may fall on the other side here: its normal
      // component differs there by the jump of the field, so there only the tangential parts,
      // continuous across the surface, are compared.
      const bool tangentialOnly = inside != pt["inside"].boolean;
      const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      const double u[3] = {p[0] / r, p[1] / r, p[2] / r};
      const std::string where = "x=" + s["x"].text + " m=" + s["m"][0].text + "+" + s["m"][1].text +
                                "i point " + std::to_string(i);
      for (int k = 0; k < 3; ++k) {
        for (int field = 0; field < 2; ++field) {
          const char* name = field == 0 ? "E" : "H";
          const C* v = &(field == 0 ? f.e : f.h)[3 * i];
          std::complex<Wide> want = wideComplex(pt[name][k]);
          C got = v[k];
          if (tangentialOnly) {
            std::complex<Wide> wantNormal = 0;
            for (int c = 0; c < 3; ++c)
              wantNormal += wideComplex(pt[name][c]) * Wide(u[c]);
            const C gotNormal = v[0] * u[0] + v[1] * u[1] + v[2] * u[2];
            want -= wantNormal * Wide(u[k]);
            got -= gotNormal * u[k];
          }
          const Wide dr = got.real() - want.real(), di = got.imag() - want.imag();
          const double err =
              static_cast<double>(std::sqrt(dr * dr + di * di) / std::max<Wide>(1, std::abs(want)));
          EXPECT_LE(err, fieldTolerance(x)) << where << (field == 0 ? " E" : " H") << k << " got "
                                            << got.real() << "+" << got.imag() << "i";
          EXPECT_TRUE(std::isfinite(got.real()) && std::isfinite(got.imag())) << where;
          if (err > worstAll) {
            worstAll = err;
            worstWhere = where;
          }
          ++compared;
        }
      }
      EXPECT_LE(f.error[i], fieldTolerance(x)) << where;
    }
  }
  EXPECT_GT(compared, 500u);
  std::printf("worst error of a field component against the reference: %.2e (%s)\n", worstAll,
              worstWhere.c_str());
}

}  // namespace
