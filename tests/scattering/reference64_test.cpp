// The binary64 functions against a high-precision calculation at the same binary64 inputs
// (tests/data/reference/mie_reference.json, made by make_mie_reference.py beside it): spheres
// from x = 0.1 to 9e4, indices from 0.75 to 10+10i, lossless, weakly and strongly absorbing, and
// a resonance. Each quantity is held to its tolerance and its worst relative error is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "support/json_reader.hpp"
#include "support/reference_record.hpp"

namespace {

using testing_support::binary64;
using testing_support::JsonValue;
using testing_support::Record;
using testing_support::relative;
using testing_support::wide;
using testing_support::wideComplex;
using Wide = testing_support::Wide;

// The tolerance of Qext, Qsca and g at size x.
double efficiencyTolerance(double x) {
  if (x <= 1e3) return 1e-12;
  if (x <= 1e4) return 1e-11;
  return 1e-10;
}

// The matrix elements of S_1 and S_2 in extended precision.
struct Matrix {
  Wide s11, s12, s33, s34;
};
Matrix matrixOf(std::complex<Wide> s1, std::complex<Wide> s2) {
  const Wide q1 = std::norm(s1), q2 = std::norm(s2);
  const std::complex<Wide> c = s2 * std::conj(s1);
  return {(q1 + q2) / 2, (q2 - q1) / 2, c.real(), c.imag()};
}

TEST(Reference64, SpheresFromTheHighPrecisionTableWithinTheirTolerances) {
  const JsonValue doc = testing_support::readJsonFile(std::string(CALLVOREL_TEST_DATA) +
                                                      "/reference/mie_reference.json");
  const JsonValue& spheres = doc["spheres"];
  ASSERT_GE(spheres.size(), 60u);
  Record record;
  for (const JsonValue& s : spheres.items) {
    const double x = binary64(s["x"]);
    const std::complex<double> m = {binary64(s["m_re"]), binary64(s["m_im"])};
    const std::string where =
        "x=" + s["x"].text + " m=" + s["m_re"].text + "+" + s["m_im"].text + "i";
    std::vector<double> mu;
    for (const JsonValue& v : s["mu"].items)
      mu.push_back(binary64(v));
    const callvorel::Scattering64 r = callvorel::scatter64(x, m, callvorel::anglesFromCosines(mu));

    const double tol = efficiencyTolerance(x);
    record.add("qext", relative(r.qext, wide(s["qext"])), tol, where);
    record.add("qsca", relative(r.qsca, wide(s["qsca"])), tol, where);
    record.add("g", relative(r.g, wide(s["g"])), tol, where);
    record.add("qbk", relative(r.qbk, wide(s["qbk"])), 1e-9, where);
    // Qpr = Qext - g Qsca cancels for large spheres: held relative to Qext.
    record.add("qpr (of qext)",
               static_cast<double>(std::fabs(r.qpr - wide(s["qpr"])) / wide(s["qext"])), tol,
               where);
    if (m.imag() == 0) {
      EXPECT_EQ(r.qabs, 0.0) << where;
    } else {
      record.add("qabs", relative(r.qabs, wide(s["qabs"])), 1e-9, where);
    }

    // The matrix elements wherever S11 is at least 1e-6 of its largest value.
    std::vector<Matrix> want;
    for (std::size_t j = 0; j < mu.size(); ++j)
      want.push_back(matrixOf(wideComplex(s["s1"][j]), wideComplex(s["s2"][j])));
    Wide largest = 0;
    for (const Matrix& w : want)
      largest = std::max(largest, w.s11);
    for (std::size_t j = 0; j < mu.size(); ++j) {
      const Matrix& w = want[j];
      if (w.s11 < 1e-6 * largest) continue;
      const std::string at = where + " theta=" + s["theta_deg"][j].text;
      record.add("s11", relative(r.s11[j], w.s11), 1e-10, at);
      record.add("s12 (of s11)", static_cast<double>(std::fabs(r.s12[j] - w.s12) / w.s11), 1e-10,
                 at);
      record.add("s33 (of s11)", static_cast<double>(std::fabs(r.s33[j] - w.s33) / w.s11), 1e-10,
                 at);
      record.add("s34 (of s11)", static_cast<double>(std::fabs(r.s34[j] - w.s34) / w.s11), 1e-10,
                 at);
    }

    // The stored coefficients within the series, each relative to the larger of |a_1|, |b_1|
    // (the small coefficients of a small sphere are held to the size of the series they are
    // summed in), to the tolerance of the efficiencies: m x rounded to binary64 moves D_n(m x)
    // by about 1e-16 |m x|.
    const callvorel::Coefficients64 c = callvorel::coefficients64(x, m);
    // The series is at least as long as every partial sum needs to lie within 1e-15 of its limit.
    EXPECT_GE(c.a.size(), static_cast<std::size_t>(s["terms_needed"]["1e-15"]["n"].number))
        << where;
    const JsonValue& coefficients = s["coefficients"];
    const Wide scale = std::max(std::abs(wideComplex(coefficients["a"][0])),
                                std::abs(wideComplex(coefficients["b"][0])));
    for (std::size_t k = 0; k < coefficients["n"].size(); ++k) {
      const auto n = static_cast<std::size_t>(coefficients["n"][k].number);
      if (n > c.a.size()) continue;
      const std::string at = where + " n=" + std::to_string(n);
      const std::complex<Wide> a = wideComplex(coefficients["a"][k]);
      const std::complex<Wide> b = wideComplex(coefficients["b"][k]);
      const std::complex<Wide> ga(c.a[n - 1].real(), c.a[n - 1].imag());
      const std::complex<Wide> gb(c.b[n - 1].real(), c.b[n - 1].imag());
      record.add("a_n (of |a_1|)", static_cast<double>(std::abs(ga - a) / scale), tol, at);
      record.add("b_n (of |a_1|)", static_cast<double>(std::abs(gb - b) / scale), tol, at);
    }
  }
  record.print();
}

}  // namespace
