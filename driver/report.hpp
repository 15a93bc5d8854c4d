// The result records: the index record of each accepted sphere index, and the case run, which
// calls the scattering routine and writes the size, efficiency and angle-table records.
#pragma once

#include <cstdint>

#include "scattering/complex.hpp"
#include "scattering/vorel.hpp"

namespace driver {

// One case as the dialogue hands it over.
struct CaseInputs {
  float x;
  scattering::Complex32 m;  // relative index
  float radius;
  float lambda;
  std::int32_t NANG;        // as typed
  std::int32_t angleCount;  // NANG, at least 2
};

// The results of the latest case; they live for the whole run.
struct CaseResults {
  scattering::AmplitudeArray S_1{};
  scattering::AmplitudeArray S_2{};
  float Qext = 0, Qsca = 0, Qabs = 0, Qbk = 0, g = 0;
};

// The index record (6012), to the console and then to the report file.
void writeIndexRecord(scattering::Complex32 m);

// Runs one case: size record, vorel, efficiency records and, for NANG >= 2, both tables.
void runCase(const CaseInputs& in, CaseResults& out);

// The quantities of one table row, derived in binary32 from S_1(j) and S_2(j).
struct RowValues {
  float theta;  // degrees
  float S11, S12, S33, S34;
  float P;  // -S12/S11
};
RowValues rowValues(std::int32_t j, float dtheta, scattering::Complex32 s1,
                    scattering::Complex32 s2);

// The angle step of the table in radians: (pi/2)/(angle count - 1).
float angleStep(std::int32_t angleCount);

}  // namespace driver
