// The differences E_n, F_n of coefficient_forms.hpp of one binary64 sphere in bounded memory,
// streamed as D_n(m x) is (log_derivative_stream.hpp), in the same segments and windows: a first
// pass runs their downward recurrence from NSTART to 1 and keeps each segment's top (the state of
// the recurrence and the differences there); each window is then run again from its segments'
// tops by the same steps, so every difference has the bits of the whole table. The recurrence
// takes the series' own psi_n(x) for n <= upwardEnd, which a pass up keeps at the first n of each
// segment, as the series' functions of x stand there, to make again a segment at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/series/coefficient_forms.hpp"
#include "scattering/series/sphere_source.hpp"

namespace scattering {

// psi_n(x) as the series takes it (OutsideFunctions of in), n = 0 .. in.upwardEnd, a segment of
// kLogDerivativeSegment at a time from the functions' state at its first n.
class SegmentPsi {
 public:
  explicit SegmentPsi(const SeriesInput& in);
  // psi[j] = psi_n(x), n = s kLogDerivativeSegment + j, for j = 0 .. kLogDerivativeSegment while
  // n <= upwardEnd (nothing where the segment starts at or above upwardEnd).
  void fill(std::int32_t s, double* psi) const;

 private:
  struct Start {
    OutsideFunctions<true> functions;  // as they stand after psi at the segment's first n
    double psi;                        // psi_n(x) at that n
  };
  std::int32_t upwardEnd_;
  std::vector<Start> starts_;
};

// The streamed differences of in.x and in.m, n = 1 .. in.N, from the start at nstart (nstart >
// in.N), in the NaN order O. The constructor runs the first pass (asking the call's stop request
// once a segment) into `tops`; fill(k), at the first term k of a window, points in.diff into
// `window` (resized to kWindowEntries) and sets in.diffBase. `psi` holds the segments' psi_n(x).
template <NaNOrder O>
class StreamedDifferences {
 public:
  StreamedDifferences(std::int32_t nstart, std::vector<TermDifferences>& window,
                      std::vector<DifferenceTop>& tops, std::vector<double>& psi, SeriesInput& in);
  void fill(std::int32_t k);

 private:
  // psi_n(x) of term n of segment s, whose psi are in `segment`, or null above upwardEnd.
  const double* psiOf(std::int32_t n, std::int32_t s, const double* segment) const;

  IndexDifference m_;
  Complex64 xOneMinusSquare_;
  std::vector<TermDifferences>& window_;
  std::vector<DifferenceTop>& tops_;
  std::vector<double>& psi_;
  SeriesInput& in_;
  SegmentPsi segments_;
};

extern template class StreamedDifferences<NaNOrder::Free>;
extern template class StreamedDifferences<NaNOrder::Ordered>;

}  // namespace scattering
