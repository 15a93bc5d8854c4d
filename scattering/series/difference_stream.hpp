// The differences E_n, F_n of coefficient_forms.hpp of one binary64 sphere in bounded memory,
// streamed as D_n(m x) is (log_derivative_stream.hpp), in the same segments and windows: a first
// pass runs their downward recurrence from NSTART to 1 and keeps each segment's top (the state of
// the recurrence and the differences there); each window is then run again from its segments'
// tops by the same steps, so every difference has the bits of the whole table.
#pragma once

#include <cstdint>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/series/coefficient_forms.hpp"
#include "scattering/series/sphere_source.hpp"

namespace scattering {

// The streamed differences of x and m, n = 1 .. N, from the start at nstart (nstart > N), in the
// NaN order O. The constructor runs the first pass (asking the call's stop request once a
// segment) into `tops`; fill(k), at the first term k of a window, points in.diff into `window`
// (resized to kWindowEntries) and sets in.diffBase.
template <NaNOrder O>
class StreamedDifferences {
 public:
  StreamedDifferences(double x, Complex64 m, std::int32_t nstart, std::int32_t N,
                      std::vector<TermDifferences>& window, std::vector<DifferenceTop>& tops,
                      SeriesInput& in);
  void fill(std::int32_t k);

 private:
  double x_;
  IndexDifference m_;
  Complex64 xOneMinusSquare_;
  std::int32_t N_;
  std::vector<TermDifferences>& window_;
  std::vector<DifferenceTop>& tops_;
  SeriesInput& in_;
};

extern template class StreamedDifferences<NaNOrder::Free>;
extern template class StreamedDifferences<NaNOrder::Ordered>;

}  // namespace scattering
