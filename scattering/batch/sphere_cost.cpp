#include "scattering/batch/sphere_cost.hpp"

namespace scattering {
namespace {

// Nanoseconds of the parts of a sphere's work.
constexpr double kFixedCost = 1000.0;     // the set-up of a sphere
constexpr double kTermCost = 60.0;        // a series term: coefficients and efficiency sums
constexpr double kRecurrenceCost = 40.0;  // a step of the recurrence of D_n
constexpr double kAngleCost = 80.0;       // a forward angle: its grid and its results
constexpr double kTermAngleCost = 2.2;    // a term at a forward angle: the angular sums

double costOf(double terms, double recurrence, double angles) {
  return kFixedCost + kTermCost * terms + kRecurrenceCost * recurrence +
         (kAngleCost + kTermAngleCost * terms) * angles;
}

}  // namespace

double sphereCost(const SphereSize& size) {
  return costOf(size.length.N, size.length.NSTART, size.nang);
}

double sphereCost64(const SphereSize64& size, std::int32_t forward) {
  return costOf(size.length.N, size.length.NSTART, forward);
}

}  // namespace scattering
