// The result records: which stored format lays out each, with which values, and to which units
// in which order.
#include "driver/report.hpp"

#include <bit>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/program_units.hpp"
#include "driver/record_formats.hpp"
#include "scattering/consumers/angle_count.hpp"
#include "scattering/consumers/table_values.hpp"
#include "textio/formatted_write.hpp"
#include "textio/termination.hpp"
#include "textio/unit.hpp"

namespace driver {
namespace {

using scattering::Complex32;
using textio::FormattedWrite;
using textio::Unit;

constexpr float kHalfPi = std::bit_cast<float>(0x3FC90FDBu);  // 1.5707964
constexpr float kPi = std::bit_cast<float>(0x40490FDBu);      // 3.1415927
constexpr float kDegreesPerHalfTurn = 180.0f;

// Hands the records of one write to each destination in turn: all of them to the first, then all
// to the next. An interrupt takes effect only between groups of records (textio::endIfInterrupted
// before each), so that every destination of a group receives it or none does.
void deliver(FormattedWrite& write, std::initializer_list<Unit> destinations) {
  const std::vector<std::string>& records = write.finish();
  for (Unit unit : destinations)
    for (const std::string& record : records)
      textio::writeRecord(unit, record);
}

}  // namespace

float angleStep(std::int32_t gridNang) {
  return kHalfPi / static_cast<float>(gridNang - 1);
}

RowValues rowValues(std::int32_t j, float dtheta, Complex32 s1, Complex32 s2) {
  // theta = 180 ((j-1) dtheta) / pi
  const float theta = (kDegreesPerHalfTurn * (static_cast<float>(j - 1) * dtheta)) / kPi;
  const scattering::TableValues t = scattering::tableValues(s1, s2);
  return {theta, t.S11, t.S12, t.S33, t.S34, t.P};
}

void writeIndexRecord(Complex32 m) {
  textio::endIfInterrupted();
  FormattedWrite w(recordFormat(RecordFormat::Index));
  w.putComplex(m.re, m.im);
  deliver(w, {kConsole, kReportFile});
}

void writeSizeRecord(const CaseInputs& in) {
  textio::endIfInterrupted();
  FormattedWrite w(recordFormat(RecordFormat::Size));
  w.putReal(in.radius);
  w.putReal(in.lambda);
  w.putReal(in.x);
  deliver(w, {kReportFile, kConsole, kAmplitudeFile});
}

void writeEfficiencyRecords(const CaseResults& out) {
  textio::endIfInterrupted();
  FormattedWrite w(recordFormat(RecordFormat::Efficiency));
  for (float v : {out.Qext, out.Qsca, out.Qabs, out.g, out.Qbk})
    w.putReal(v);
  deliver(w, {kConsole, kReportFile});
}

void writeAngleTables(const CaseInputs& in, const CaseResults& out) {
  textio::endIfInterrupted();
  {
    FormattedWrite header(recordFormat(RecordFormat::TableHeader));
    deliver(header, {kConsole, kReportFile});
    FormattedWrite amplitudeHeader(recordFormat(RecordFormat::AmplitudeHeader));
    deliver(amplitudeHeader, {kAmplitudeFile});
  }

  const float dtheta = angleStep(in.gridNang);
  const std::int32_t rows = scattering::resultAngleCount(in.NANG);
  for (std::int32_t j = 1; j <= rows; ++j) {
    textio::endIfInterrupted();  // a row and its amplitude row go out together
    const Complex32 s1 = out.S_1[j - 1], s2 = out.S_2[j - 1];
    const RowValues r = rowValues(j, dtheta, s1, s2);

    FormattedWrite row(recordFormat(RecordFormat::TableRow));
    for (float v : {r.theta, r.S11, r.S12, r.S33, r.S34, r.P})
      row.putReal(v);
    deliver(row, {kReportFile, kConsole});

    FormattedWrite amplitudes(recordFormat(RecordFormat::AmplitudeRow));
    amplitudes.putReal(r.theta);
    amplitudes.putComplex(s1.re, s1.im);
    amplitudes.putComplex(s2.re, s2.im);
    amplitudes.putReal(r.S11);
    amplitudes.putReal(-r.P);
    deliver(amplitudes, {kAmplitudeFile});
  }
}

}  // namespace driver
