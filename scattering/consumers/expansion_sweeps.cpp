// The scalar sweeps of the matrix expansion (one lane per register: the scalar and SSE2 paths)
// and the choice of the active path's.
#include "scattering/consumers/expansion_sweeps.hpp"

#include "scattering/simd/angular_path.hpp"

#define CALLVOREL_EXPANSION_TARGET
#include "scattering/consumers/expansion_kernel.hpp"

namespace scattering {

#ifdef CALLVOREL_LANE_KERNELS
extern const ExpansionSweeps kAvx2ExpansionSweeps;    // expansion_kernel_avx2.cpp
extern const ExpansionSweeps kAvx512ExpansionSweeps;  // expansion_kernel_avx512.cpp
#endif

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

const ExpansionSweeps& expansionSweeps() {
#ifdef CALLVOREL_LANE_KERNELS
  switch (activeAngularPath()) {
    case AngularPath::Avx512:
      return kAvx512ExpansionSweeps;
    case AngularPath::Avx2:
      return kAvx2ExpansionSweeps;
    default:
      break;
  }
#endif
  return kScalarSweeps;
}

}  // namespace scattering
