// The estimated work of one sphere: what a batch balances its threads by, and what a caller that
// cuts a batch into pieces measures them with.
#pragma once

#include <cstdint>

#include "scattering/series/sphere_computation.hpp"

namespace scattering {

// The estimated time of a sphere within the limits, in nanoseconds of one core (x86-64 server):
// a fixed part, one per series term, one per step of the recurrence of D_n, one per forward angle
// and one per term and forward angle, fitted to the batch's times from x = 0.1 to 10^4 and NANG = 2
// to 1000. Its ratios decide the balance; its scale sizes the pieces. The lane paths have since
// made the angular work faster: the estimate is now about twice the time (1.2 to 3 times, from
// x = 0.1 to 10^4, NANG = 2 to 1000, |m| up to 100), the same factor nearly everywhere.
double sphereCost(const SphereSize& size);

// The same estimate for a binary64 sphere whose series evaluates `forward` angles.
double sphereCost64(const SphereSize64& size, std::int32_t forward);

}  // namespace scattering
