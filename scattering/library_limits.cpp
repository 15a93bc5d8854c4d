/*
 * Guards the library's two size limits by throwing callvorel::LimitError, one function for the
 * angle count and one for a sphere's series length; the second does not check nang, so callers run
 * the angle check first.
 */
#include "scattering/library_limits.hpp"

#include <cmath>
#include <string>

#include "callvorel/vorel.hpp"
#include "scattering/limits.hpp"
#include "scattering/number_text.hpp"

namespace scattering {

static_assert(kMaxNang == callvorel::kMaxAngleCount &&
                  kMaxSeriesLength == callvorel::kMaxSeriesLength,
              "the public limits are the computation's own");

int checkedAngleCount(int nang) {
  if (nang > kMaxNang)
    throw callvorel::LimitError("nang = " + std::to_string(nang) +
                                " exceeds the largest angle count " + std::to_string(kMaxNang));
  // The two halves share the 90 degree angle, hence the minus 1: nang = 3 gives 5 angles, while 1,
  // 0 or a negative nang gives 3.
  return 2 * (nang < 2 ? 2 : nang) - 1;
}

SphereSize checkedSphereSize(float x, std::complex<float> m, int nang,
                             std::optional<std::size_t> sphere) {
  const SphereSize size = sphereSize(x, toComplex32(m), nang);
  if (size.length.exceedsLimit) {
    // Tests whether an index was given, not its value, so sphere 0 is named too.
    const std::string where = sphere ? "sphere " + std::to_string(*sphere) + ": " : "";
    throw callvorel::LimitError(where + "the series for |m|x = " + shortestText(size.modulusMx) +
                                " is longer than the largest series length " +
                                std::to_string(kMaxSeriesLength));
  }
  return size;
}

}  // namespace scattering
