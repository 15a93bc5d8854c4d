/*
 * Drives FormattedWrite from parsed formats and compares the finished records character by
 * character. Values go in one at a time with putReal, and finish then hands back the records. The
 * cases concentrate on what carries over between fields: the scale factor, the column position,
 * and the point where the format stops or starts again.
 */
#include "textio/formatted_write.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/format_testing.hpp"
#include "textio/format_spec.hpp"

namespace {

using textio::FormatSpec;
using textio::FormattedWrite;
using textio::parseFormatSpec;

std::vector<std::string> run(const char* text, std::initializer_list<float> values) {
  return testing_support::writeRecords(parseFormatSpec(text), values);
}

TEST(FormattedWrite, ScaleFactorHoldsAcrossARestartAndStartsAtZeroInEveryWrite) {
  const FormatSpec spec = parseFormatSpec("9(F6.2,1PE10.3)");
  FormattedWrite first(spec);
  for (float v : {1.5f, 2.0f, 1.5f, 2.0f})
    first.putReal(v);
  // The restart ends the first record; the F6.2 of the second record is scaled by 1P.
  EXPECT_EQ(first.finish(), (std::vector<std::string>{"  1.50 2.000E+00", " 15.00 2.000E+00"}));

  // The first write ended under 1P, yet the same spec now prints 1.5 unscaled: the scale factor
  // belongs to the write, not to the parsed format.
  FormattedWrite second(spec);
  second.putReal(1.5f);
  EXPECT_EQ(second.finish(), (std::vector<std::string>{"  1.50"}));
}

TEST(FormattedWrite, SkipsMoveThePositionWithoutLengtheningTheRecord) {
  EXPECT_EQ(run("9(F6.2,5X)", {1.0f}), (std::vector<std::string>{"  1.00"}));
  EXPECT_EQ(run("9('abc',5X,'d')", {}), (std::vector<std::string>{"abc     d"}));
  EXPECT_EQ(run("9(/)", {}), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(run("9()", {}), (std::vector<std::string>{""}));
}

TEST(FormattedWrite, FieldsThatDoNotFitAndSpecialValuesKeepTheirColumns) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* format;
    std::vector<float> values;
    const char* record;
  };
  // In the first row 1000.0 needs six columns and has four, and 1.0 under E7.3 needs the eight of
  // .100E+01. In the second row E8.3 offers exactly eight, so the field fits without its leading
  // zero.
  const std::vector<Case> cases = {
      {"9(F4.1,'|',E7.3,'|',F3.0)", {1000.0f, 1.0f, -5.0f}, "****|*******|-5."},
      {"9(2X,F4.1,E8.3)", {1000.0f, 1.0f}, "  ****.100E+01"},
      {"9(F5.1,1X,E9.2,F2.1)", {-inf, inf, 1.0f}, " -INF       INF**"},
  };
  for (const Case& c : cases) {
    const FormatSpec spec = parseFormatSpec(c.format);
    FormattedWrite write(spec);
    for (float v : c.values)
      write.putReal(v);
    EXPECT_EQ(write.finish(), (std::vector<std::string>{c.record})) << c.format;
  }
}

TEST(FormattedWrite, FinishStopsAtTheNextDataDescriptor) {
  EXPECT_EQ(run("9('a',F6.2,'b')", {}), (std::vector<std::string>{"a"}));
  EXPECT_EQ(run("9('a',2F6.2,'b')", {1.0f}), (std::vector<std::string>{"a  1.00"}));
}

TEST(FormattedWrite, AValueForAFormatWithoutDataDescriptorsIsAnError) {
  // Starting the format again would not reach an E or F field, so the value has no place to go.
  const FormatSpec spec = parseFormatSpec("9('a')");
  FormattedWrite write(spec);
  EXPECT_THROW(write.putReal(1.0f), std::logic_error);
}

}  // namespace
