// The scalar sweeps of the matrix expansion (one lane per register: the scalar and SSE2 paths)
// and the choice of the active path's.
#include "scattering/consumers/expansion_sweeps.hpp"

#include "scattering/simd/angular_path.hpp"
#include "scattering/simd/simd_targets.hpp"

#define CALLVOREL_EXPANSION_TARGET
#include "scattering/consumers/expansion_kernel.hpp"

namespace scattering {

namespace {

struct ScalarLane {
  using Reg = double;
  static constexpr std::size_t kLanes = 1;
  static Reg load(const double* p) { return *p; }
  static void store(double* p, Reg v) { *p = v; }
  static Reg broadcast(double v) { return v; }
  static Reg mul(Reg a, Reg b) { return a * b; }
  static Reg add(Reg a, Reg b) { return a + b; }
  static Reg sub(Reg a, Reg b) { return a - b; }
};

constexpr ExpansionSweeps kScalarSweeps = expansion_kernel::sweepsOf<ScalarLane>();

}  // namespace

// The sweeps of the angular path's row of the table of SIMD targets, the scalar ones where the
// row has none.
const ExpansionSweeps& expansionSweeps() {
  const ExpansionSweeps* lanes = simdTargetRow(activeAngularPath()).expansionLanes;
  return lanes != nullptr ? *lanes : kScalarSweeps;
}

}  // namespace scattering
