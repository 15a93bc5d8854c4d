// callvorel: the fixed limits that every sphere of a computation is checked against before any
// work, in binary32 (the program's) and binary64. Passing one throws LimitError
// (<callvorel/exceptions.hpp>). The bounds of one kind of computation stand in its own header:
// the fields' in <callvorel/field_limits.hpp>, the expansion's orders in
// <callvorel/expansion64.hpp>, the internal coefficients' decay in <callvorel/scatter64.hpp>.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <cstddef>

namespace callvorel {

// Binary32, the program's: the largest nang (angles from 0 to 90 degrees) and the largest NMX,
// the start of the D_n recurrence (see Series length in <callvorel/scatter.hpp>).
inline constexpr int kMaxAngleCount = 1000;
inline constexpr int kMaxSeriesLength = 150000;

// The most threads a batch may be asked for: max(kMinThreadLimit, kThreadsPerProcessor *
// defaultThreadCount()) (maxThreadCount() of <callvorel/scatter.hpp>).
inline constexpr unsigned kThreadsPerProcessor = 4;
inline constexpr unsigned kMinThreadLimit = 64;

// The longest downward recurrence of D_n of a binary64 sphere, M + 15 + 16 ceil(M^(1/3)) with
// M = max(N, |m x|): 2e9, where the term index n of the recurrence would leave 32 bits (|m x| up to
// about 1.9995e9). The recurrence is streamed in segments, so a sphere's working storage stays
// within about 5 MB at any size; time is the bound in practice (about 40 ns a term on one core:
// some seconds at x = 1e8).
inline constexpr long long kMaxSeriesLength64 = 2'000'000'000;

// The longest recurrence of the computations that keep a table of every term of a series: layered
// spheres (layered.hpp), expansions (expansion64.hpp) and fields (fields64.hpp); |m x| up to about
// 199000.
inline constexpr long long kMaxTabledSeriesLength64 = 200'000;

// The most angles of one binary64 computation, theta.size() of its AngleSet: 2^30 (the angles are
// counted in 32 bits), so the grid's nang is at most 2^29.
inline constexpr std::size_t kMaxAngles64 = std::size_t{1} << 30;

// The most layers of one sphere (<callvorel/layered.hpp>): far beyond any physical model, and
// small enough that the working tables (about 32 bytes per layer and recurrence term) stay
// bounded.
inline constexpr std::size_t kMaxLayers = 1000;

}  // namespace callvorel
