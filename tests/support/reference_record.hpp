// The values of the high-precision references (tests/data/reference) read as binary64 and in
// extended precision, and the record of each quantity's worst error against them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "support/json_reader.hpp"

namespace testing_support {

using Wide = long double;

inline double binary64(const JsonValue& v) {
  return std::strtod(v.text.c_str(), nullptr);
}
inline Wide wide(const JsonValue& v) {
  return std::strtold(v.text.c_str(), nullptr);
}
inline std::complex<Wide> wideComplex(const JsonValue& pair) {
  return {wide(pair[0]), wide(pair[1])};
}

// The worst relative error of each quantity over all spheres, and where it was met.
struct Worst {
  double error = 0;
  std::string where;
};

class Record {
 public:
  // Records err of `quantity` at `where` and checks it against tolerance.
  void add(const std::string& quantity, double err, double tolerance, const std::string& where) {
    Worst& w = worst_[quantity];
    if (err > w.error || w.where.empty()) w = {err, where};
    EXPECT_LE(err, tolerance) << quantity << " at " << where;
  }
  void print() const {
    std::printf("worst relative error against the high-precision reference:\n");
    for (const auto& [quantity, w] : worst_)
      std::printf("  %-26s %9.2e  (%s)\n", quantity.c_str(), w.error, w.where.c_str());
  }

 private:
  std::map<std::string, Worst> worst_;
};

inline double relative(double got, Wide want) {
  if (want == 0) return got == 0 ? 0.0 : HUGE_VAL;
  return static_cast<double>(std::fabs(static_cast<Wide>(got) - want) / std::fabs(want));
}

}  // namespace testing_support
