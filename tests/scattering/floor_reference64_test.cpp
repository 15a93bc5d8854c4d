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

// How many times its floor each quantity may be off, for spheres up to x = 10 and above. The
// coefficients of every sphere are within 5 floors. The sums of larger spheres near m = 1 carry
// the rounding of a thousand steps of their recurrences (up to 80 floors at x = 1e3 and 1e4), and
// Qext of a small sphere of |m x| >= 1 and |m| >= 1000 its Re a_1 from the usual form (16).
struct Factor {
  const char* quantity;
  double upToTen, above;
};
constexpr Factor kFactors[] = {
    {"a", 5.0, 5.0},     {"b", 5.0, 5.0},     {"qext", 16.0, 40.0},
    {"qsca", 6.0, 80.0}, {"qabs", 6.0, 40.0}, {"qbk", 6.0, 12.0},
    {"g", 6.0, 6.0},     {"s1", 6.0, 40.0},   {"s2", 6.0, 40.0},
};

// S_2 at 90 degrees of a sphere with |m - 1| <= kNearOne cancels to far below its terms: the
// coefficients' own rounding then moves it by thousands of floors. Those values are recorded
// apart and not held to the factor.
constexpr double kNearOne = 1e-6;

double factorOf(const std::string& quantity, double x) {
  for (const Factor& f : kFactors)
    if (quantity == f.quantity) return x <= 10.0 ? f.upToTen : f.above;
  ADD_FAILURE() << "no factor for " << quantity;
  return 0.0;
}

// The worst error over floor of each quantity, and where.
class FloorRecord {
 public:
  // Records quantity's error at `where` (a sphere of size x) and, when held, checks it.
  void add(const std::string& quantity, double x, Wide error, const JsonValue& entry,
           const std::string& where, bool held = true) {
    // A sum's floor adds what rounding each of its terms once costs (make_floor_reference.py).
    const double floor = binary64(entry["floor"]) +
                         (entry.has("sum_rounding") ? binary64(entry["sum_rounding"]) : 0.0);
    const double ratio = error == 0 ? 0.0 : static_cast<double>(error / floor);
    Worst& w = worst_[quantity];
    if (!(ratio <= w.ratio) || w.where.empty()) w = {ratio, where};
    if (held)
      EXPECT_LE(ratio, factorOf(quantity, x)) << quantity << " at " << where << ": error "
                                              << static_cast<double>(error) << ", floor " << floor;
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
    const JsonValue& v = s["values"];

    for (const auto& [name, got] : {std::pair<const char*, double>{"qext", r.qext},
                                    {"qsca", r.qsca},
                                    {"qabs", r.qabs},
                                    {"qbk", r.qbk},
                                    {"g", r.g}})
      record.add(name, x, realError(got, v[name]), v[name], where);
    for (const JsonValue& order : s["orders"].items) {
      const auto n = static_cast<std::size_t>(order.number);
      const std::string at = where + " n=" + order.text;
      record.add("a", x, complexError(c.a.at(n - 1), v["a" + order.text]), v["a" + order.text], at);
      record.add("b", x, complexError(c.b.at(n - 1), v["b" + order.text]), v["b" + order.text], at);
    }
    for (std::size_t j = 0; j < mu.size(); ++j) {
      const std::string key = "_" + std::to_string(j), at = where + " mu=" + s["mu"][j].text;
      record.add("s1", x, complexError(r.s1[j], v["s1" + key]), v["s1" + key], at);
      const bool cancels = !conductor && mu[j] == 0.0 && std::abs(m - 1.0) <= kNearOne;
      record.add(cancels ? "s2 at 90 degrees, m near 1" : "s2", x,
                 complexError(r.s2[j], v["s2" + key]), v["s2" + key], at, !cancels);
    }
  }
  record.print();
}

}  // namespace
