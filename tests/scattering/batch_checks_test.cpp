// The checks of a large binary64 batch, which its threads share: whatever the thread count, the
// error is that of the lowest-numbered sphere refused, as checking the spheres in index order
// gives it, and nothing is written. The batch checked once (CheckedBatch64) and computed a part
// at a time gives the whole batch's bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstring>
#include <iterator>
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
      x[r.sphere] = 2e9;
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

// Every result of a batch of `x.size()` spheres at `angles`, as one array per quantity.
struct Results {
  explicit Results(std::size_t spheres, std::size_t angles)
      : perSphere(6 * spheres), amplitudes(2 * spheres * angles), perAngle(5 * spheres * angles) {}
  // Pointers by data() + offset: a run of no spheres (or no angles) indexes past no element.
  callvorel::BatchOutput64 out(std::size_t begin, std::size_t angles) {
    const std::size_t n = perSphere.size() / 6, values = n * angles, a = begin * angles;
    return {perSphere.data() + begin,
            perSphere.data() + n + begin,
            perSphere.data() + 2 * n + begin,
            perSphere.data() + 3 * n + begin,
            perSphere.data() + 4 * n + begin,
            perSphere.data() + 5 * n + begin,
            amplitudes.data() + a,
            amplitudes.data() + values + a,
            perAngle.data() + a,
            perAngle.data() + values + a,
            perAngle.data() + 2 * values + a,
            perAngle.data() + 3 * values + a,
            perAngle.data() + 4 * values + a};
  }
  bool sameBits(const Results& o) const {
    return sameBytes(perSphere, o.perSphere) && sameBytes(amplitudes, o.amplitudes) &&
           sameBytes(perAngle, o.perAngle);
  }
  // memcmp only on storage that exists: an empty vector's data() may be null.
  template <class T>
  static bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
  }
  std::vector<double> perSphere;
  std::vector<std::complex<double>> amplitudes;
  std::vector<double> perAngle;
};

TEST(CheckedBatch64, ItsPartsGiveTheBatchsBitsAndItsCostsTheEstimates) {
  constexpr std::size_t n = 300;
  std::vector<double> x(n);
  std::vector<std::complex<double>> m(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = 0.05 + 0.9 * static_cast<double>((i * 37) % n);  // sizes out of order, up to x = 270
    m[i] = {1.33 + 1e-3 * static_cast<double>(i % 7), 1e-4 * static_cast<double>(i % 5)};
  }
  const callvorel::AngleSet angles =
      callvorel::anglesInDegrees(std::vector<double>{0, 33, 90, 179});
  const std::size_t a = angles.theta.size();
  for (const std::size_t indices : {n, std::size_t{1}}) {
    const std::span<const std::complex<double>> ms(m.data(), indices);
    Results whole(n, a);
    callvorel::scatterMany64Into(x, ms, angles, whole.out(0, a), 2);
    const callvorel::CheckedBatch64 checked(x, ms, angles);
    ASSERT_EQ(checked.size(), n);
    const std::vector<double> costs = callvorel::batchCosts64(x, ms, angles);
    EXPECT_TRUE(std::equal(costs.begin(), costs.end(), checked.costs().begin()));
    for (unsigned threads : {1u, 3u, 0u}) {
      Results parts(n, a);
      const std::size_t cuts[] = {0, 1, 1, 120, 299, n};  // an empty part and a part of one
      for (std::size_t k = 0; k + 1 < std::size(cuts); ++k) {
        const std::size_t count = cuts[k + 1] - cuts[k];
        Results part(count, a);
        checked.scatterInto(cuts[k], cuts[k + 1], part.out(0, a), threads);
        // Placed where the whole batch holds these spheres.
        for (std::size_t i = 0; i < count; ++i) {
          for (std::size_t q = 0; q < 6; ++q)
            parts.perSphere[q * n + cuts[k] + i] = part.perSphere[q * count + i];
          for (std::size_t j = 0; j < a; ++j) {
            for (std::size_t q = 0; q < 2; ++q)
              parts.amplitudes[q * n * a + (cuts[k] + i) * a + j] =
                  part.amplitudes[q * count * a + i * a + j];
            for (std::size_t q = 0; q < 5; ++q)
              parts.perAngle[q * n * a + (cuts[k] + i) * a + j] =
                  part.perAngle[q * count * a + i * a + j];
          }
        }
      }
      EXPECT_TRUE(parts.sameBits(whole)) << indices << " indices, threads " << threads;
    }
  }
}

TEST(CheckedBatch64, RefusesARunBeyondItsSpheresAndTheBatchsErrors) {
  const std::vector<double> x = {1.0, 2.0, -3.0};
  const std::vector<std::complex<double>> m = {{1.5, 0.0}};
  const callvorel::AngleSet angles = callvorel::angleGrid(2);
  const std::string batch =
      errorOf([&] { callvorel::scatterMany64Into(x, m, angles, callvorel::BatchOutput64{}); });
  EXPECT_EQ(errorOf([&] { callvorel::CheckedBatch64(x, m, angles); }), batch);
  EXPECT_EQ(batch.rfind("invalid_argument: sphere 2: x = -3", 0), 0u) << batch;
  const callvorel::CheckedBatch64 checked({x.data(), 2}, m, angles);
  EXPECT_THROW(checked.scatterInto(1, 3, {}), std::out_of_range);
  EXPECT_THROW(checked.scatterInto(2, 1, {}), std::out_of_range);
  EXPECT_THROW(checked.scatterInto(0, 2, {}, callvorel::maxThreadCount() + 1),
               std::invalid_argument);
}

}  // namespace
