// One case: its records around the one call of the scattering routine, and its results.
#pragma once

#include "driver/case_inputs.hpp"
#include "driver/case_results.hpp"

namespace driver {

// Runs one case: the size record, vorel, Qabs = Qext - Qsca, the efficiency records and, for
// NANG >= 2, both tables.
void runCase(const CaseInputs& in, CaseResults& out);

}  // namespace driver
