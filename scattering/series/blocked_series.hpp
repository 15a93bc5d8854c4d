// The binary64 series loop of one homogeneous sphere in blocks of kTermBlock terms: per block the
// Riccati-Bessel recurrences and D_n gathered term by term, a_n and b_n of the whole block in the
// lanes of a sphere-lane kernel, then each term to the consumers in turn as runSeries hands it
// (series_loop.hpp). The fast form (NaNOrder::Free) of runSeries, with its bits, for a sphere
// without layers and without the internal coefficients.
#pragma once

#include <array>
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/consumers/efficiency_sums.hpp"
#include "scattering/series/log_derivative_stream.hpp"
#include "scattering/series/series_loop.hpp"
#include "scattering/series/sphere_source.hpp"
#include "scattering/series/term_block.hpp"

namespace scattering {

// runSeries<NaNOrder::Free, double>(in, angular, sums, out, feed) with the coefficients from
// kernel, block by block in the two `blocks` (one filled while the other is consumed). in.tm and
// out->c must be null.
bool runSeriesInBlocks(const SeriesInput& in, AngularSweep<NaNOrder::Free>& angular,
                       SeriesSums<double>& sums, const CoefficientOut* out, LogDerivativeFeed* feed,
                       TermBlockKernel kernel, std::array<TermBlock, 2>& blocks);

}  // namespace scattering
