// The fixed limit of the series: how long its recurrence of D_n may grow. Every table of the
// series of fixed capacity is sized from it.
#pragma once

#include <cstdint>

namespace scattering {

inline constexpr std::int32_t kMaxSeriesLength = 150000;  // length of the D_n recurrence, NMX

}  // namespace scattering
