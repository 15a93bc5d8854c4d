#include "scattering/simd/simd_targets.hpp"

#include <array>
#include <cstdlib>
#include <cstring>

namespace scattering {

// The kernels of the targets, each defined in its kernel file in the room of the template it
// instantiates (in a build with lane kernels). The table holds only their addresses, so it needs
// none of their types: the rooms that define them include this one, never the other way.
extern const AngleLaneKernel kSse2Kernel;             // consumers/angle_lanes_sse2.cpp
extern const AngleLaneKernel kAvx2Kernel;             // consumers/angle_lanes_avx2.cpp
extern const AngleLaneKernel kAvx512Kernel;           // consumers/angle_lanes_avx512.cpp
extern const SphereLaneKernel kAvx2SeriesKernel;      // series/sphere_lanes_avx2.cpp
extern const SphereLaneKernel kAvx512SeriesKernel;    // series/sphere_lanes_avx512.cpp
extern const ExpansionSweeps kAvx2ExpansionSweeps;    // consumers/expansion_lanes_avx2.cpp
extern const ExpansionSweeps kAvx512ExpansionSweeps;  // consumers/expansion_lanes_avx512.cpp
extern const FieldLaneKernel kSse2FieldKernel;        // consumers/field_lanes_sse2.cpp
extern const FieldLaneKernel kAvx2FieldKernel;        // consumers/field_lanes_avx2.cpp
extern const FieldLaneKernel kAvx512FieldKernel;      // consumers/field_lanes_avx512.cpp
extern const LayeredLaneKernel kSse2LayeredKernel;    // series/layered_lanes_sse2.cpp
extern const LayeredLaneKernel kAvx2LayeredKernel;    // series/layered_lanes_avx2.cpp
extern const LayeredLaneKernel kAvx512LayeredKernel;  // series/layered_lanes_avx512.cpp

namespace {

bool always() {
  return true;
}

#ifdef CALLVOREL_LANE_KERNELS
#define CALLVOREL_KERNEL(kernel) (&kernel)
#else
#define CALLVOREL_KERNEL(kernel) nullptr
#endif

// SSE2 is part of every x86-64 processor; AVX2 and AVX-512F are asked of the processor.
constexpr std::array kTable = {
    SimdTargetRow{SimdTarget::Scalar, "scalar", always, nullptr, nullptr, false, nullptr, nullptr,
                  nullptr},
    SimdTargetRow{SimdTarget::Sse2, "sse2", always, CALLVOREL_KERNEL(kSse2Kernel), nullptr, false,
                  nullptr, CALLVOREL_KERNEL(kSse2FieldKernel),
                  CALLVOREL_KERNEL(kSse2LayeredKernel)},
    SimdTargetRow{SimdTarget::Avx2, "avx2", [] { return __builtin_cpu_supports("avx2") != 0; },
                  CALLVOREL_KERNEL(kAvx2Kernel), CALLVOREL_KERNEL(kAvx2SeriesKernel), true,
                  CALLVOREL_KERNEL(kAvx2ExpansionSweeps), CALLVOREL_KERNEL(kAvx2FieldKernel),
                  CALLVOREL_KERNEL(kAvx2LayeredKernel)},
    SimdTargetRow{SimdTarget::Avx512, "avx512",
                  [] { return __builtin_cpu_supports("avx512f") != 0; },
                  CALLVOREL_KERNEL(kAvx512Kernel), CALLVOREL_KERNEL(kAvx512SeriesKernel), true,
                  CALLVOREL_KERNEL(kAvx512ExpansionSweeps), CALLVOREL_KERNEL(kAvx512FieldKernel),
                  CALLVOREL_KERNEL(kAvx512LayeredKernel)},
};

// The rows stand at the index of their target.
constexpr bool rowsInOrder() {
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<std::size_t>(kTable[i].target) != i) return false;
  return true;
}
static_assert(rowsInOrder());

}  // namespace

std::span<const SimdTargetRow> simdTargets() {
  return kTable;
}

const SimdTargetRow& simdTargetRow(SimdTarget target) {
  return kTable[static_cast<std::size_t>(target)];
}

bool simdTargetAvailable(SimdTarget target) {
  static const std::array<bool, kTable.size()> available = [] {
    std::array<bool, kTable.size()> a{};
    for (std::size_t i = 0; i < kTable.size(); ++i)
      a[i] = kTable[i].target == SimdTarget::Scalar ||
             (kTable[i].angleLanes != nullptr && kTable[i].onProcessor());
    return a;
  }();
  return available[static_cast<std::size_t>(target)];
}

std::optional<SimdTarget> simdTargetFromEnvironment(const char* variable) {
  const char* name = std::getenv(variable);
  if (name == nullptr) return std::nullopt;
  for (const SimdTargetRow& row : kTable)
    if (std::strcmp(name, row.name) == 0) return row.target;
  return std::nullopt;
}

}  // namespace scattering
