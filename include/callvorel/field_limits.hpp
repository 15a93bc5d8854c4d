// callvorel: the tolerance of the field series and the bounds of a field computation
// (<callvorel/fields64.hpp>). A computation beyond a bound throws before any work: LimitError
// (<callvorel/exceptions.hpp>) for too many points, std::invalid_argument for the others.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <cstddef>

namespace callvorel {

// The tolerance of the term count: the bound of the terms summed last, in units of |E_inc|.
inline constexpr double kFieldTolerance = 1e-17;

// The largest |p| accepted: far beyond any physical use, and small enough that |p|^2 and the
// radial functions' steps stay within binary64.
inline constexpr double kMaxFieldRadius = 1e150;

// The smallest size parameter of a field computation: below it the outside radial functions of
// the few orders that count leave the range of binary64 near the surface.
inline constexpr double kMinFieldSize = 1e-6;

// The largest size parameter of a field computation (its orders, about x + 16 x^(1/3), and the
// downward recurrence inside are held in each thread's storage).
inline constexpr double kMaxFieldSize = 1e5;

// The most points of one call.
inline constexpr std::size_t kMaxFieldPoints = std::size_t{1} << 34;

}  // namespace callvorel
