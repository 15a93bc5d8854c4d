// callvorel: the scattering angles of a binary64 computation as plain data. They are made by
// angleGrid, anglesInDegrees and anglesFromCosines of <callvorel/scatter64.hpp>.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <vector>

namespace callvorel {

// The scattering angles of a binary64 computation.
//   nang   > 0: the program's grid, 2*nang-1 angles theta_j = (j-1)*90/(nang-1) degrees, j = 1 ..
//          2*nang-1 (nang >= 2, 2*nang-1 <= kMaxAngles64); the amplitudes of the angles past 90
//          degrees come from those of their mirrors 180 - theta through the parity of the
//          angular functions. 0: the angles of theta and mu as given, each computed on its own.
//   theta  the angles in degrees, in the order of the results.
//   mu     their cosines, the values the series is evaluated at.
struct AngleSet {
  int nang = 0;
  std::vector<double> theta;
  std::vector<double> mu;
};

}  // namespace callvorel
