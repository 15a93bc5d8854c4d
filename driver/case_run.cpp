#include "driver/case_run.hpp"

#include <cstdint>

#include "driver/report.hpp"
#include "driver/vorel.hpp"

namespace driver {

void runCase(const CaseInputs& in, CaseResults& out) {
  // The size record goes out before the call, which may end the program at one of its limits.
  writeSizeRecord(in);
  std::int32_t count = in.gridNang;  // vorel may raise its copy, never NANG itself
  vorel(in.x, in.m, count, out.S_1, out.S_2, out.Qext, out.Qsca, out.Qbk, out.g);
  out.Qabs = out.Qext - out.Qsca;
  writeEfficiencyRecords(out);  // also ends the program for an interrupt that came meanwhile
  if (in.NANG >= 2) writeAngleTables(in, out);
}

}  // namespace driver
