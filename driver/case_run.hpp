// One case: its records around the one call of the scattering routine, and its results.
#pragma once

#include "driver/case_inputs.hpp"
#include "driver/vorel.hpp"

namespace driver {

// The results of the latest case; they live for the whole run.
struct CaseResults {
  AmplitudeArray S_1{};
  AmplitudeArray S_2{};
  float Qext = 0, Qsca = 0, Qabs = 0, Qbk = 0, g = 0;
};

// Runs one case: the size record, vorel, Qabs = Qext - Qsca, the efficiency records and, for
// NANG >= 2, both tables.
void runCase(const CaseInputs& in, CaseResults& out);

}  // namespace driver
