// Inputs found by the fuzz targets under fuzz/, kept as cases of the normal suite.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "textio/decimal_digits.hpp"
#include "textio/fields.hpp"
#include "textio/format_spec.hpp"
#include "textio/formatted_write.hpp"
#include "textio/free_form_real.hpp"

namespace {

// 2^-681, about 9.967e-206: the first binary64 exponent below zero for which the estimate
// (b * 19728) >> 16 exceeds floor(b log10 2), leaving the scaled value just below 1.
constexpr std::uint64_t kTwoToMinus681 = 0x1560000000000000ull;

TEST(FuzzFindings, TinyBinary64KeepsOneNonZeroDigitBeforeThePoint) {
  const double x = std::bit_cast<double>(kTwoToMinus681);
  // v = (2^-681 * 10^205) * 10 = 9.96719495109757147..., 10^205 by binary powering: 16 digits
  // 9967194951097571 with the rounding digit 4, decimal exponent -205.
  const textio::DigitString s = textio::decimalDigits(x, 16, textio::DigitMode::Significant);
  EXPECT_EQ(s.exponent, -205);
  EXPECT_EQ(s.digit(1), 9);
  EXPECT_EQ(s.digit(16), 1);
  // E24.15E3 with k = 1: two blanks, one digit, the point, 15 digits, "E-206".
  EXPECT_EQ(textio::editE(x, 24, 15, 3, 1), "  9.967194951097571E-206");
  EXPECT_EQ(textio::freeFormReal(x), "  9.967194951097571E-206");
  EXPECT_EQ(textio::freeFormReal(-x), " -9.967194951097571E-206");
}

TEST(FuzzFindings, EmptyLiteralWritesNoBlanksForTheSkipBeforeIt) {
  struct Case {
    const char* text;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"8(1X,'',1X)", {""}},
      {"8(2X,'','a')", {"  a"}},
      {"8(3X,'',/,'b')", {"", "b"}},
  };
  for (const Case& c : cases) {
    const textio::FormatSpec spec = textio::parseFormatSpec(c.text);
    textio::FormattedWrite write(spec);
    EXPECT_EQ(write.finish(), c.records) << c.text;
  }
}

}  // namespace
