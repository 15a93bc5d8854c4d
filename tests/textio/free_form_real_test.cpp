#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "textio/free_form_real.hpp"

namespace {

using textio::freeFormReal;

struct ItemCase {
  double value;
  const char* expected;
};

TEST(FreeFormReal, FixedFormWithFifteenDigitsAndExponentFormWithSixteen) {
  const ItemCase cases[] = {
      {200000.0, "  200000.000000000"},
      {0.5, "  0.500000000000000"},
      {1.0, "  1.00000000000000"},
      {149985.0, "  149985.000000000"},
      {999999999999999.0, "  999999999999999."},
      {1e15, "  1.000000000000000E+015"},
      {1e16, "  1.000000000000000E+016"},
      {0.05, "  5.000000000000000E-002"},
      {0.0, "  0.000000000000000"},
      {-0.0, "  0.000000000000000"},
      {4500000000.0, "  4500000000.00000"},
      {-200000.0, " -200000.000000000"},
      {-0.05, " -5.000000000000000E-002"},
      // 0.1 has X = 0: the fixed form, "0." and 15 digits.
      {0.1, "  0.100000000000000"},
      // The binary64 value just below 1 has X = 0, and rounding to 15 digits carries: X' = 1.
      {std::nextafter(1.0, 0.0), "  1.00000000000000"},
      // 999999999999999.875 keeps X = 15 at 16 fraction digits, but the rounding to 15 digits
      // carries into a sixteenth integer digit, which only the exponent form can show.
      {999999999999999.875, "  9.999999999999998E+014"},
      // A negative subnormal number shows zeros with its minus sign.
      {-std::numeric_limits<double>::denorm_min(), " -0.000000000000000"},
      {std::numeric_limits<double>::infinity(), "  INF"},
      {-std::numeric_limits<double>::infinity(), " -INF"},
      {std::numeric_limits<double>::quiet_NaN(), "  NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), " -NaN"},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(freeFormReal(c.value), c.expected) << c.value;
  }
}

// The series-length error record ends with the real item: after the text " for |m|x=" come
// two blanks and the fixed form of |m|x, and nothing else.
TEST(FreeFormReal, ClosesTheSeriesLengthErrorRecord) {
  const std::string record = " Error: NMX &gt; NMXX=  150000  for |m|x=  200000.000000000";
  const std::string lead = " Error: NMX &gt; NMXX=  150000  for |m|x=";
  ASSERT_EQ(record.compare(0, lead.size(), lead), 0);
  EXPECT_EQ(record.substr(lead.size()), freeFormReal(200000.0));
}

}  // namespace
