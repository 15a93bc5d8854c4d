// The computation for one sphere, apart from its limits: the sizes the limits are tested on, and
// the series with its angular sums in a working storage the caller provides and may reuse.
#pragma once

#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/consumers/efficiencies.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/series/program_series_length.hpp"

namespace scattering {

// What a sphere's limits are tested on.
struct SphereSize {
  std::int32_t nang = 2;  // angles from 0 to 90 degrees, at least 2
  double modulusMx = 0;   // |m x| in binary64
  // Terms and recurrence length (length.exceedsLimit: beyond kMaxSeriesLength).
  SeriesLength length;
};

// The sizes for x, m and NANG angles (raised to 2 when below 2). Tests no limit.
SphereSize sphereSize(float x, Complex32 m, std::int32_t NANG);

// The series of a sphere whose size is within the limits (size.nang <= kMaxNang and not
// size.length.exceedsLimit), with storage as its only working memory: nothing is allocated and
// nothing kept from an earlier use of storage. The amplitudes stay in storage for amplitudeS1
// and amplitudeS2.
Efficiencies computeSphere(float x, Complex32 m, const SphereSize& size, CallStorage& storage);

// S_1 and S_2 at angle index j = 0 .. 2*nang-2 after computeSphere, each part rounded to binary32.
inline Complex32 amplitudeS1(const CallStorage& storage, std::int32_t j) {
  const AmplitudeSums& sums = storage.angular.sums;
  return {static_cast<float>(sums.Are[j]), static_cast<float>(sums.Aim[j])};
}
inline Complex32 amplitudeS2(const CallStorage& storage, std::int32_t j) {
  const AmplitudeSums& sums = storage.angular.sums;
  return {static_cast<float>(sums.Bre[j]), static_cast<float>(sums.Bim[j])};
}

}  // namespace scattering
