// The result records: the index record of each accepted sphere index, and the size, efficiency
// and angle-table records of a case, each to its units in a fixed order. Each group of records
// (a record with all its destinations, a table row with its amplitude row) first ends the
// program if an interrupt has come, so that a group goes out whole or not at all.
#pragma once

#include <cstdint>

#include "driver/case_inputs.hpp"
#include "driver/case_results.hpp"
#include "scattering/arith/complex.hpp"

namespace driver {

// The index record (6012), to the console and then to the report file.
void writeIndexRecord(scattering::Complex32 m);

// The size record (6013): radius, lambda and x, to the report file, the console and the amplitude
// file.
void writeSizeRecord(const CaseInputs& in);

// The efficiency records (6065): an empty record, Qext, Qsca, Qabs and <cos>, then Qbk; to the
// console and then to the report file.
void writeEfficiencyRecords(const CaseResults& out);

// The two tables of a case with NANG >= 2, over 2 NANG - 1 angles: the header (6017) and the rows
// (6075) to the console and the report file, the amplitude header (8017) and rows (8075) to the
// amplitude file.
void writeAngleTables(const CaseInputs& in, const CaseResults& out);

// The quantities of one table row: theta in binary32 from the row number and the angle step, and
// the scattering-matrix elements and P of S_1(j) and S_2(j)
// (scattering/consumers/table_values.hpp).
struct RowValues {
  float theta;  // degrees
  float S11, S12, S33, S34;
  float P;  // -S12/S11
};
RowValues rowValues(std::int32_t j, float dtheta, scattering::Complex32 s1,
                    scattering::Complex32 s2);

// The angle step of the table in radians: (pi/2)/(gridNang - 1), gridNang the angles of the grid
// from 0 to 90 degrees.
float angleStep(std::int32_t gridNang);

}  // namespace driver
