// All working storage of the computation of one sphere in one allocation: the table of the
// logarithmic derivative and the storage of the angular sweep. Nothing in it is kept from one
// sphere to the next, so one storage serves any number of spheres, one after the other.
#pragma once

#include <memory>

#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/log_derivative_table.hpp"

namespace scattering {

struct CallStorage {
  LogDerivativeTable D;
  AngularStorage angular;
};

// Uninitialised storage: only the entries a computation uses are ever touched. Throws
// std::bad_alloc when the system refuses the memory.
inline std::unique_ptr<CallStorage> makeCallStorage() {
  return std::make_unique_for_overwrite<CallStorage>();
}

}  // namespace scattering
