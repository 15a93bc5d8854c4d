// The lane sweep with eight angles per register (AVX-512F), chosen at run time where the processor
// has it. Only multiplications, additions, subtractions and divisions, each rounded on its own (no
// fused multiply-add); the steps themselves are in lane_kernel.hpp.
#include "scattering/lane_sweep.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include <immintrin.h>

#define CALLVOREL_LANE_TARGET __attribute__((target("avx512f")))
#include "scattering/lane_kernel.hpp"

namespace scattering {
namespace {

struct Avx512Register {
  using Reg = __m512d;
  static constexpr std::int32_t kLanes = 8;
  CALLVOREL_LANE_TARGET static Reg load(const double* p) { return _mm512_load_pd(p); }
  CALLVOREL_LANE_TARGET static void store(double* p, Reg v) { _mm512_store_pd(p, v); }
  // One copy of each term value, broadcast to the eight lanes as it is read.
  static constexpr std::int32_t kTermCopies = 1;
  CALLVOREL_LANE_TARGET static Reg loadTerm(const double* p) { return _mm512_set1_pd(*p); }
  CALLVOREL_LANE_TARGET static Reg mul(Reg a, Reg b) { return _mm512_mul_pd(a, b); }
  CALLVOREL_LANE_TARGET static Reg add(Reg a, Reg b) { return _mm512_add_pd(a, b); }
  CALLVOREL_LANE_TARGET static Reg sub(Reg a, Reg b) { return _mm512_sub_pd(a, b); }
  CALLVOREL_LANE_TARGET static Reg div(Reg a, Reg b) { return _mm512_div_pd(a, b); }
};
static_assert(lane_kernel::LaneRegister<Avx512Register>);

}  // namespace

constinit const LaneKernel kAvx512Kernel = lane_kernel::kernelOf<Avx512Register>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
