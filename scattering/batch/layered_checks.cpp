/*
 * Turns arrays of layer values into the geometry the layered computation takes, or throws at the
 * first input that breaks a rule. A batch first has the shape of its two arrays checked, then each
 * sphere's row goes through the same check as a single sphere: the counts, the layers from the
 * core outwards, and last the series length, which depends on the finished geometry. Calls share
 * no state; the sphere's index is passed down only so that messages can name it.
 */
#include "scattering/batch/layered_checks.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "callvorel/exceptions.hpp"
#include "callvorel/limits.hpp"
#include "scattering/arith/number_text.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/series/coefficient_forms.hpp"

namespace scattering {
namespace {

// Layers are counted from 0 in messages, as in the arrays: 0 gives "layer 0 (the core)" and 2
// gives "layer 2".
std::string layerName(std::size_t l) {
  return "layer " + std::to_string(l) + (l == 0 ? " (the core)" : "");
}

}  // namespace

CheckedLayers checkedLayers(std::span<const double> x, std::span<const std::complex<double>> m,
                            bool gain, std::optional<std::size_t> sphere) {
  const std::string where = sphere ? "sphere " + std::to_string(*sphere) + ": " : "";
  if (x.empty())
    throw std::invalid_argument(where + "the sphere has no layers: give at least one x and m");
  // The loop below reads m at the positions of x, so equal sizes have to be settled before it
  // starts.
  if (x.size() != m.size())
    throw std::invalid_argument(where + "x holds " + std::to_string(x.size()) +
                                " size parameters and m " + std::to_string(m.size()) +
                                " indices: they must hold one per layer each");
  if (x.size() > callvorel::kMaxLayers)
    throw callvorel::LimitError(where + std::to_string(x.size()) +
                                " layers exceed the largest layer count " +
                                std::to_string(callvorel::kMaxLayers));
  CheckedLayers c;
  for (std::size_t l = 0; l < x.size(); ++l) {
    const std::string layer = where + layerName(l) + ": ";
    if (!std::isfinite(x[l]) || !(x[l] > 0.0))
      throw std::invalid_argument(layer + "x = " + shortestText(x[l]) +
                                  ": the size parameter must be finite and greater than 0");
    // Equal neighbours are refused as well: x = {1, 2, 2} fails at layer 2. The earlier value
    // passed its own checks on the previous turn, so both sides are finite here.
    if (l > 0 && !(x[l] > x[l - 1]))
      throw std::invalid_argument(layer + "x = " + shortestText(x[l]) +
                                  " is not greater than the x of " + layerName(l - 1) + ", " +
                                  shortestText(x[l - 1]) +
                                  ": the outer size parameters must increase strictly, core first");
    // The core alone may be a perfect conductor.
    const bool conductor = l == 0 && isPerfectConductor({m[l].real(), m[l].imag()});
    // A core accepted as a conductor skips only this test; the zero and gain tests below still
    // apply to it.
    if (!conductor && (!std::isfinite(m[l].real()) || !std::isfinite(m[l].imag())))
      throw std::invalid_argument(
          layer + "m = " + indexText(m[l]) + " is not finite" +
          (l > 0 && std::isinf(m[l].real()) ? " (only the core may be a perfect conductor)" : ""));
    // -0.0 compares equal to 0.0, so a zero of either sign is refused.
    if (m[l].real() == 0.0 && m[l].imag() == 0.0)
      throw std::invalid_argument(layer + kZeroIndexMessage);
    // An imaginary part of -0.0 is not below 0.0 and passes without gain.
    if (m[l].imag() < 0.0 && !gain)
      throw std::invalid_argument(
          layer + "m = " + indexText(m[l]) +
          " has a negative imaginary part: callvorel takes m = n + ik with k >= 0 for an "
          "absorbing layer, and an index written n - ik is passed as its conjugate; a layer with "
          "gain is computed only when the caller passes gain = true");
    // Appended only once the layer has passed every test, which keeps the geometry core first with
    // one index per size parameter.
    c.sphere.x.push_back(x[l]);
    c.sphere.m.push_back({m[l].real(), m[l].imag()});
  }
  // The length is worked out after the loop because the largest |m|x may belong to any layer. An
  // NSTART equal to the limit still passes.
  c.length = layeredSeriesLength(c.sphere);
  if (c.length.exceedsLimit || c.length.NSTART > callvorel::kMaxTabledSeriesLength64)
    throw callvorel::LimitError(where + "the series for the largest |m|x of the layers, " +
                                shortestText(largestModulusMx(c.sphere)) +
                                ", is longer than the largest series length " +
                                std::to_string(callvorel::kMaxTabledSeriesLength64));
  return c;
}

std::vector<CheckedLayers> checkedLayeredBatch(std::span<const double> x,
                                               std::span<const std::complex<double>> m,
                                               std::size_t layers, bool gain) {
  // Has to come first: the remainder and the division below would otherwise divide by zero.
  if (layers == 0) throw std::invalid_argument("a layered batch needs at least one layer");
  if (x.size() % layers != 0)
    throw std::invalid_argument("x holds " + std::to_string(x.size()) +
                                " size parameters, not a whole number of spheres of " +
                                std::to_string(layers) + " layers");
  // An empty x gives 0 spheres and an empty result, provided m holds either one row or nothing.
  const std::size_t spheres = x.size() / layers;
  if (m.size() != layers && m.size() != x.size())
    throw std::invalid_argument("m holds " + std::to_string(m.size()) + " indices; it must hold " +
                                std::to_string(layers) + " (one per layer) or " +
                                std::to_string(x.size()) + " (one per layer of each sphere)");
  std::vector<CheckedLayers> checked;
  checked.reserve(spheres);
  for (std::size_t i = 0; i < spheres; ++i) {
    // With 2 spheres of 3 layers, an m of 3 indices serves both spheres, while an m of 6 gives
    // sphere 1 the indices 3 to 5. For a single sphere the two sizes coincide and either branch
    // yields the same row.
    const std::span<const std::complex<double>> mi =
        m.size() == layers ? m : m.subspan(i * layers, layers);
    checked.push_back(checkedLayers(x.subspan(i * layers, layers), mi, gain, i));
  }
  return checked;
}

}  // namespace scattering
