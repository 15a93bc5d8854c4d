// The result records: which stored format lays out each, with which values, and to which units
// in which order.
#include "driver/report.hpp"

#include <bit>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/program_units.hpp"
#include "driver/record_formats.hpp"
#include "scattering/nan_order.hpp"
#include "textio/formatted_write.hpp"
#include "textio/termination.hpp"
#include "textio/unit.hpp"

namespace driver {
namespace {

using scattering::Complex32;
using scattering::productNaNFirst;
using scattering::sumNaNFirst;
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

float angleStep(std::int32_t angleCount) {
  return kHalfPi / static_cast<float>(angleCount - 1);
}

RowValues rowValues(std::int32_t j, float dtheta, Complex32 s1, Complex32 s2) {
  RowValues r;
  // theta = 180 ((j-1) dtheta) / pi
  r.theta = (kDegreesPerHalfTurn * (static_cast<float>(j - 1) * dtheta)) / kPi;
  // Every NaN from the first operand of its product or sum, as written (nan_order.hpp).
  const float q1 = sumNaNFirst(s1.re * s1.re, s1.im * s1.im);  // |S_1|^2
  const float q2 = sumNaNFirst(s2.re * s2.re, s2.im * s2.im);  // |S_2|^2
  r.S11 = 0.5f * sumNaNFirst(q1, q2);
  r.S12 = 0.5f * (q2 - q1);
  r.S33 =
      sumNaNFirst(productNaNFirst(s2.re, s1.re), productNaNFirst(s2.im, s1.im));  // Re(S_2 S_1*)
  r.S34 = productNaNFirst(s2.im, s1.re) - productNaNFirst(s2.re, s1.im);  // Im(S_2 conj S_1)
  // The quotient is negated as computed: a compiler may otherwise fold -(a/b) into (-a)/b, which
  // gives the NaN of 0/0 the other sign in the report.
  r.P = -scattering::opaque(r.S12 / r.S11);
  return r;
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

  const float dtheta = angleStep(in.angleCount);
  const std::int32_t rows = 2 * in.NANG - 1;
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
