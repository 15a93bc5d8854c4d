// The binary64 results held to the floor binary64 itself sets for each value
// (tests/data/reference/floor_reference.json, made by make_floor_reference.py beside it): the
// change of the exact value when x, Re m or Im m moves by one ulp, plus half an ulp of the value
// (and for a sum, the rounding of each of its terms once: where they cancel, no order of the
// same terms does better).
// Spheres from x = 1e-8 to 1e4, m from 1 + 1e-8 to 1e4 + 1e4 i, and perfect conductors; each
// quantity within its factor of its floor, the worst ratios printed.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "support/json_reader.hpp"
#include "support/reference_record.hpp"

namespace {

using testing_support::binary64;
using testing_support::JsonValue;
using testing_support::wide;
using Wide = testing_support::Wide;

// How many times its floor each quantity may be off: for spheres up to x = 10, for those above
// with |m - 1| < 0.2 (near one: the difference forms of their coefficients) and for the other
// spheres above x = 10. The coefficients of every sphere are within 5 floors, and the
// efficiencies and g of the large spheres near one within 4 up to x = 1e3 (8 at x = 1e4, m = 1 +
// 1e-8i, and Qbk, whose a_n - b_n is formed without cancellation, within 8). Qext of a small
// sphere of |m x| >= 1 and |m| >= 1000 carries its Re a_1 from the usual form (16); the
// efficiencies of x = 1e4, m = 1.5 + 0.1i the rounding of 1e4 terms of the usual forms (31); the
// amplitudes of x = 1e3 the rounding of their angular functions' thousand steps (33, at
// |m - 1| = 0.05 and 90 degrees).
struct Factor {
  const char* quantity;
  double upToTen, nearOne, above;
};
constexpr Factor kFactors[] = {
    {"a", 5.0, 5.0, 5.0},     {"b", 5.0, 5.0, 5.0},    {"qext", 16.0, 8.0, 20.0},
    {"qsca", 4.0, 8.0, 32.0}, {"qabs", 4.0, 8.0, 4.0}, {"qbk", 4.0, 10.0, 4.0},
    {"g", 4.0, 4.0, 4.0},     {"s1", 4.0, 12.0, 10.0}, {"s2", 6.0, 36.0, 10.0},
};

// The spheres near one, |m - 1| < kNearOne.
constexpr double kNearOne = 0.2;

double factorOf(const std::string& quantity, double x, bool nearOne) {
  for (const Factor& f : kFactors)
    if (quantity == f.quantity) return x <= 10.0 ? f.upToTen : nearOne ? f.nearOne : f.above;
  ADD_FAILURE() << "no factor for " << quantity;
  return 0.0;
}

// The worst error over floor of each quantity, and where.
class FloorRecord {
 public:
  // Records quantity's error at `where` (a sphere of size x, near one or not) and checks it.
  void add(const std::string& quantity, double x, bool nearOne, Wide error, const JsonValue& entry,
           const std::string& where) {
    // A sum's floor adds what rounding each of its terms once costs (make_floor_reference.py).
    const double floor = binary64(entry["floor"]) +
                         (entry.has("sum_rounding") ? binary64(entry["sum_rounding"]) : 0.0);
    const double ratio = error == 0 ? 0.0 : static_cast<double>(error / floor);
    Worst& w = worst_[quantity];
    if (!(ratio <= w.ratio) || w.where.empty()) w = {ratio, where};
    EXPECT_LE(ratio, factorOf(quantity, x, nearOne))
        << quantity << " at " << where << ": error " << static_cast<double>(error) << ", floor "
        << floor;
  }
  void print() const {
    std::printf("worst error over its floor:\n");
    for (const auto& [quantity, w] : worst_)
      std::printf("  %-28s %9.2f  (%s)\n", quantity.c_str(), w.ratio, w.where.c_str());
  }

 private:
  struct Worst {
    double ratio = 0;
    std::string where;
  };
  std::map<std::string, Worst> worst_;
};

Wide realError(double got, const JsonValue& entry) {
  return std::fabs(static_cast<Wide>(got) - wide(entry["value"]));
}

Wide complexError(std::complex<double> got, const JsonValue& entry) {
  const std::complex<Wide> want = {wide(entry["re"]), wide(entry["im"])};
  return std::abs(std::complex<Wide>(got.real(), got.imag()) - want);
}

TEST(FloorReference64, EveryResultWithinItsFactorOfTheFloorBinary64Sets) {
  const JsonValue doc = testing_support::readJsonFile(std::string(CALLVOREL_TEST_DATA) +
                                                      "/reference/floor_reference.json");
  ASSERT_GE(doc["spheres"].size(), 80u);
  FloorRecord record;
  for (const JsonValue& s : doc["spheres"].items) {
    const double x = binary64(s["x"]);
    const bool conductor = s.has("m");
    const std::complex<double> m =
        conductor ? callvorel::kPerfectConductor
                  : std::complex<double>{binary64(s["m_re"]), binary64(s["m_im"])};
    const std::string where =
        "x=" + s["x"].text +
        (conductor ? " conductor" : " m=" + s["m_re"].text + "+" + s["m_im"].text + "i");
    std::vector<double> mu;
    for (const JsonValue& v : s["mu"].items)
      mu.push_back(binary64(v));
    const callvorel::Scattering64 r = callvorel::scatter64(x, m, callvorel::anglesFromCosines(mu));
    const callvorel::Coefficients64 c = callvorel::coefficients64(x, m);
    const bool nearOne = !conductor && std::abs(m - 1.0) < kNearOne;
    const JsonValue& v = s["values"];

    for (const auto& [name, got] : {std::pair<const char*, double>{"qext", r.qext},
                                    {"qsca", r.qsca},
                                    {"qabs", r.qabs},
                                    {"qbk", r.qbk},
                                    {"g", r.g}})
      record.add(name, x, nearOne, realError(got, v[name]), v[name], where);
    for (const JsonValue& order : s["orders"].items) {
      const auto n = static_cast<std::size_t>(order.number);
      const std::string at = where + " n=" + order.text;
      record.add("a", x, nearOne, complexError(c.a.at(n - 1), v["a" + order.text]),
                 v["a" + order.text], at);
      record.add("b", x, nearOne, complexError(c.b.at(n - 1), v["b" + order.text]),
                 v["b" + order.text], at);
    }
    for (std::size_t j = 0; j < mu.size(); ++j) {
      const std::string key = "_" + std::to_string(j), at = where + " mu=" + s["mu"][j].text;
      record.add("s1", x, nearOne, complexError(r.s1[j], v["s1" + key]), v["s1" + key], at);
      record.add("s2", x, nearOne, complexError(r.s2[j], v["s2" + key]), v["s2" + key], at);
    }
  }
  record.print();
}

}  // namespace
