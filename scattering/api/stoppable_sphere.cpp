// The one-sphere functions of both precisions with a stop request: the same computation, asked
// to stop inside its series (series/stop_point.hpp).
#include "callvorel/layered.hpp"
#include "callvorel/scatter.hpp"
#include "callvorel/scatter64.hpp"
#include "scattering/series/stop_point.hpp"

namespace callvorel {

Scattering scatter(float x, std::complex<float> m, int nang, const StopRequest& stop) {
  const scattering::ScopedSphereStop scoped(stop);
  return scatter(x, m, nang);
}

Scattering64 scatter64(double x, std::complex<double> m, const AngleSet& angles, bool gain,
                       const StopRequest& stop, unsigned threads) {
  const scattering::ScopedSphereStop scoped(stop);
  return scatter64(x, m, angles, gain, threads);
}

Scattering64 scatterLayered64(std::span<const double> x, std::span<const std::complex<double>> m,
                              const AngleSet& angles, bool gain, const StopRequest& stop) {
  const scattering::ScopedSphereStop scoped(stop);
  return scatterLayered64(x, m, angles, gain);
}

}  // namespace callvorel
