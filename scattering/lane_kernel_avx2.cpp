// The lane sweep with four angles per register (AVX2), chosen at run time where the processor has
// it. Only multiplications, additions, subtractions and divisions, each rounded on its own (no
// fused multiply-add); the steps themselves are in lane_kernel.hpp.
#include "scattering/lane_sweep.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include <immintrin.h>

#define CALLVOREL_LANE_TARGET __attribute__((target("avx2")))
#include "scattering/lane_kernel.hpp"

namespace scattering {
namespace {

struct Avx2Register {
  using Reg = __m256d;
  static constexpr std::int32_t kLanes = 4;
  CALLVOREL_LANE_TARGET static Reg load(const double* p) { return _mm256_load_pd(p); }
  CALLVOREL_LANE_TARGET static void store(double* p, Reg v) { _mm256_store_pd(p, v); }
  static constexpr std::int32_t kTermCopies = kLanes;
  CALLVOREL_LANE_TARGET static Reg loadTerm(const double* p) { return _mm256_load_pd(p); }
  CALLVOREL_LANE_TARGET static Reg mul(Reg a, Reg b) { return _mm256_mul_pd(a, b); }
  CALLVOREL_LANE_TARGET static Reg add(Reg a, Reg b) { return _mm256_add_pd(a, b); }
  CALLVOREL_LANE_TARGET static Reg sub(Reg a, Reg b) { return _mm256_sub_pd(a, b); }
  CALLVOREL_LANE_TARGET static Reg div(Reg a, Reg b) { return _mm256_div_pd(a, b); }
};
static_assert(lane_kernel::LaneRegister<Avx2Register>);

}  // namespace

constinit const LaneKernel kAvx2Kernel = lane_kernel::kernelOf<Avx2Register>();

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
