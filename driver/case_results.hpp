// The results of a case: the amplitudes of the scattering routine and the efficiencies, as the
// case's run leaves them for its records.
#pragma once

#include "driver/vorel.hpp"

namespace driver {

// The results of the latest case; they live for the whole run.
struct CaseResults {
  AmplitudeArray S_1{};
  AmplitudeArray S_2{};
  float Qext = 0, Qsca = 0, Qabs = 0, Qbk = 0, g = 0;
};

}  // namespace driver
