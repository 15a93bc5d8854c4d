// All working storage of one call of vorel in one allocation: the tables of the series and the
// lane storage of the angular sweep. Nothing is kept between calls.
#pragma once

#include <memory>

#include "scattering/lane_sweep.hpp"
#include "scattering/workspace.hpp"

namespace scattering {

struct CallStorage {
  Workspace ws;
  LaneStorage lanes;
};

// Uninitialised storage: only the entries a call uses are ever touched.
inline std::unique_ptr<CallStorage> makeCallStorage() {
  return std::make_unique_for_overwrite<CallStorage>();
}

}  // namespace scattering
