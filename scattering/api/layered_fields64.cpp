// The library's field coefficients and absorption of each layer of a layered sphere.
#include "callvorel/layered.hpp"
#include "scattering/arith/complex_conversion.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/layered_checks.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/series/layered_fields.hpp"

namespace callvorel {

// Works in two steps: solves the coefficients of the field in every layer, then has
// layerAbsorption turn them into one absorption per layer. The conductor test looks at the first
// index alone, and reads m[0] only after checkedLayers has returned.
std::vector<double> layerAbsorption64(std::span<const double> x,
                                      std::span<const std::complex<double>> m, bool gain) {
  using namespace scattering;
  // Declared first and so destroyed last: the checks, the series and the conversion to public
  // values all run under it.
  const ScopedIeeeArithmetic arithmetic;
  const CheckedLayers c = checkedLayers(x, m, gain);
  refuseConductor(m[0], "the layers' absorptions");
  LayeredStorage storage;
  return layerAbsorption(c.sphere, layeredFieldCoefficients(c.sphere, c.length, storage));
}

LayeredFieldCoefficients64 layeredFieldCoefficients64(std::span<const double> x,
                                                      std::span<const std::complex<double>> m,
                                                      bool gain) {
  using namespace scattering;
  const ScopedIeeeArithmetic arithmetic;
  const CheckedLayers c = checkedLayers(x, m, gain);
  refuseConductor(m[0], "the layers' field coefficients");
  LayeredStorage storage;
  const LayeredFieldCoefficients f = layeredFieldCoefficients(c.sphere, c.length, storage);
  // The list is positional, and six of its entries come from the same conversion, so their order
  // must follow the members of the public type.
  return {f.layers,
          publicValues(f.a),
          publicValues(f.b),
          publicValues(f.teRegular),
          publicValues(f.teOutgoing),
          publicValues(f.tmRegular),
          publicValues(f.tmOutgoing)};
}

}  // namespace callvorel
