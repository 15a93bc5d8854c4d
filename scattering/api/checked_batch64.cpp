// The binary64 batch checked once and computed a part at a time: the checks and the sizes of
// every sphere kept with copies of its inputs, then runBatch over the sizes of each part.
#include <stdexcept>
#include <string>
#include <vector>

#include "callvorel/batch_plan.hpp"
#include "scattering/api/sphere_output.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/batch_spheres.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/batch/sphere_cost.hpp"

namespace callvorel {

// What the batch keeps between parts: its own copies of the inputs, so that the caller's spans
// need not outlive the constructor, with one size and one cost per sphere. m holds either a single
// index for all spheres or one per sphere. The constructor fills the state and the methods only
// read it.
struct CheckedBatch64::State {
  std::vector<double> x;
  std::vector<std::complex<double>> m;
  AngleSet angles;
  bool gain;
  std::vector<scattering::SphereSize64> sizes;
  std::vector<double> costs;
};

CheckedBatch64::CheckedBatch64(std::span<const double> x, std::span<const std::complex<double>> m,
                               const AngleSet& angles, bool gain, unsigned threads) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  auto state = std::make_shared<State>();
  // The checks run on the caller's spans first, so a refused batch throws before its inputs are
  // copied.
  state->sizes = scattering::checkedBatch64(x, m, angles, gain, threads);
  state->x.assign(x.begin(), x.end());
  state->m.assign(m.begin(), m.end());
  state->angles = angles;
  state->gain = gain;
  // All spheres share one angle set, so the number of forward angles is found once and enters
  // every cost estimate.
  const std::int32_t forward = scattering::seriesAnglesOf(state->angles).layout.forward;
  state->costs.reserve(state->sizes.size());
  for (const scattering::SphereSize64& size : state->sizes)
    state->costs.push_back(scattering::sphereCost64(size, forward));
  state_ = std::move(state);
}

std::size_t CheckedBatch64::size() const {
  return state_->x.size();
}

// The span points into the kept state and must not be used after that state is gone.
std::span<const double> CheckedBatch64::costs() const {
  return state_->costs;
}

const AngleSet& CheckedBatch64::angles() const {
  return state_->angles;
}

// Computes spheres begin to end - 1 from the sizes found by the constructor, without repeating the
// checks. Results are placed from the start of out, not at begin: for begin = 10 and end = 14,
// sphere 10 goes to index 0 and sphere 13 to index 3.
void CheckedBatch64::scatterInto(std::size_t begin, std::size_t end, const BatchOutput64& out,
                                 unsigned threads, const StopRequest& stop) const {
  using namespace scattering;
  const State& s = *state_;
  // Refusing begin > end keeps the unsigned end - begin below from wrapping around. An empty part
  // passes, even at the very end of the batch.
  if (begin > end || end > s.x.size())
    throw std::out_of_range("spheres " + std::to_string(begin) + " to " + std::to_string(end) +
                            " of a batch of " + std::to_string(s.x.size()));
  const ScopedIeeeArithmetic arithmetic;
  const std::size_t count = end - begin;
  if (count == 0) return;
  const std::span<const double> x = std::span<const double>(s.x).subspan(begin, count);
  // A single index serves every sphere and is passed whole, since a subspan starting at a later
  // sphere would lie past its end.
  const std::span<const std::complex<double>> m =
      s.m.size() == 1 ? std::span<const std::complex<double>>(s.m)
                      : std::span<const std::complex<double>>(s.m).subspan(begin, count);
  const std::span<const SphereSize64> sizes =
      std::span<const SphereSize64>(s.sizes).subspan(begin, count);
  const SeriesAngles chosen = seriesAnglesOf(s.angles);
  const std::size_t angleCount = s.angles.theta.size();
  runBatch(Spheres64{chosen}, x, m, sizes, threads, stop,
           [&](std::size_t i, const SizedStorage&, const SphereResult64& result) {
             storeSphere64(result, angleCount, out, i);
           });
}

}  // namespace callvorel
