// The checks of a large binary64 batch, which its threads share: whatever the thread count, the
// error is that of the lowest-numbered sphere refused, as checking the spheres in index order
// gives it, and nothing is written.
#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "callvorel/batch_plan.hpp"
#include "callvorel/scatter64.hpp"

namespace {

constexpr std::size_t kSpheres = 20000;  // several pieces of the checks' work
constexpr double kUnwritten = 7.0;

enum class Fault { x, gain, series };

struct Refused {
  std::size_t sphere;
  Fault fault;
};

struct Case {
  const char* name;
  std::vector<Refused> refused;
  std::size_t named;  // the sphere the error names
  bool limit;         // LimitError, else std::invalid_argument
};

void spoil(std::vector<double>& x, std::vector<std::complex<double>>& m, const Refused& r) {
  switch (r.fault) {
    case Fault::x:
      x[r.sphere] = -1.0;
      break;
    case Fault::gain:
      m[r.sphere] = {1.5, -0.01};
      break;
    case Fault::series:
      x[r.sphere] = 1e9;
      break;
  }
}

// The error of f() as "Kind: message", or "" for none.
template <class F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (const callvorel::LimitError& e) {
    return std::string("LimitError: ") + e.what();
  } catch (const std::invalid_argument& e) {
    return std::string("invalid_argument: ") + e.what();
  }
  return "";
}

TEST(BatchChecks, TheLowestRefusedSphereIsNamedOnEveryThreadCount) {
  const std::vector<Case> cases = {
      {"three faults in three pieces",
       {{15000, Fault::x}, {9000, Fault::gain}, {17000, Fault::series}},
       9000,
       false},
      {"a later piece's fault checked first by another thread",
       {{19999, Fault::x}, {2100, Fault::series}},
       2100,
       true},
      {"the first and the last sphere", {{kSpheres - 1, Fault::gain}, {0, Fault::x}}, 0, false},
      {"two faults in one piece", {{4097, Fault::x}, {4096, Fault::series}}, 4096, true},
  };
  const callvorel::AngleSet angles = callvorel::angleGrid(2);
  for (const Case& c : cases) {
    std::vector<double> x(kSpheres);
    std::vector<std::complex<double>> m(kSpheres, {1.5, 0.01});
    for (std::size_t i = 0; i < kSpheres; ++i)
      x[i] = 1.0 + 1e-3 * static_cast<double>(i);
    for (const Refused& r : c.refused)
      spoil(x, m, r);
    const std::string prefix = std::string(c.limit ? "LimitError" : "invalid_argument") +
                               ": sphere " + std::to_string(c.named) + ": ";
    const std::string costs = errorOf([&] { callvorel::batchCosts64(x, m, angles); });
    EXPECT_EQ(costs.rfind(prefix, 0), 0u) << c.name << ": " << costs;
    for (unsigned threads : {1u, 3u, 8u, 0u}) {
      std::vector<double> qext(kSpheres, kUnwritten);
      callvorel::BatchOutput64 out;
      out.qext = qext.data();
      const std::string batch =
          errorOf([&] { callvorel::scatterMany64Into(x, m, angles, out, threads); });
      EXPECT_EQ(batch, costs) << c.name << ", threads " << threads;
      EXPECT_EQ(qext, std::vector<double>(kSpheres, kUnwritten)) << c.name;
    }
  }
}

}  // namespace
