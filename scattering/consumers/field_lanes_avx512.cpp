// The fields outside the sphere with 8 points per register (Avx512), chosen at run time where the
// processor has it; the steps are those of consumers/field_order_kernel.hpp, lane by lane.
#include "scattering/consumers/field_lanes.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include "scattering/simd/register_avx512.hpp"

#define CALLVOREL_FIELD_TARGET CALLVOREL_AVX512_TARGET
#include "scattering/consumers/field_order_kernel.hpp"

namespace scattering {

namespace {
using Lanes = double __attribute__((vector_size(64)));
using Mask = decltype(Lanes{} < Lanes{});
}  // namespace

extern const FieldLaneKernel kAvx512FieldKernel{8, field_kernel::outsideLanes<Lanes, Mask, 8>,
                                                field_kernel::insideLanes<Lanes, Mask, 8>,
                                                field_kernel::shellOutgoingLanes<Lanes, Mask, 8>};

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
