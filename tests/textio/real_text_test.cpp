#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "textio/real_text.hpp"

namespace {

using textio::parseRealText;

double valueOf(std::string_view text) {
  return parseRealText(text).value;
}

std::uint64_t bitsOf(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

TEST(RealTextCheck, AcceptsDecimalExponentAndSpecialForms) {
  for (std::string_view text :
       {"1.33",    "-.5",   "5.",       "1.5E-3", "1.5e+3", "1.5D2", "1.5d2", "1.5Q1",
        "1.5q1",   "1.5-3", "1.5+3",    "E5",     ".",      "+",     "-",     "12345",
        "1.5E3-2", "-inf",  "Infinity", "nan",    "no",     "+Nix"}) {
    EXPECT_TRUE(parseRealText(text).valid) << text;
  }
}

TEST(RealTextCheck, RejectsMisplacedPointsLettersSignsAndOtherCharacters) {
  for (std::string_view text : {"1.5.2", "1.5E3.0", "1.5E3E2", "1.5-E3", "2x", "1.5+3-2", "1.5-3.0",
                                "1,5", "(1.33", "1.5)", "1 5", "x1", "+-+1", "1.5E3Q"}) {
    EXPECT_FALSE(parseRealText(text).valid) << text;
  }
  EXPECT_FALSE(parseRealText(std::string_view("1\0", 2)).valid);
}

// One pass gives both: a text that is not valid still has the value of the number it begins
// with, and a valid text may end in characters that do not count for the value.
TEST(RealTextCheck, ValidityAndValueComeFromTheSamePass) {
  const struct {
    std::string_view text;
    bool valid;
    double value;
  } cases[] = {
      {"1.5E3-2", true, 1500.0},  // after a letter and its digits a sign and digits may follow
      {"1.5E-3", true, 0.0015},
      {"1.5.2", false, 1.5},
      {"2x", false, 2.0},
      {" \t2.5", false, 2.5},  // blanks are passed over for the value only
      {"-in", true, -std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    const textio::RealText real = parseRealText(c.text);
    EXPECT_EQ(real.valid, c.valid) << c.text;
    EXPECT_EQ(real.value, c.value) << c.text;
  }
}

struct ConversionCase {
  std::string_view text;
  std::uint64_t bits;
};

TEST(RealTextConversion, ExactAndSingleRoundingValues) {
  // Each result is one correctly rounded operation on exact operands (M and a power of ten of at
  // most 22 digits are exact), so it equals the nearest binary64 of the decimal number.
  const ConversionCase cases[] = {
      {"1.33", bitsOf(1.33)},  // 133 / 10^2
      {"-.5", bitsOf(-0.5)},
      {"5.", bitsOf(5.0)},
      {"1.5E-3", bitsOf(0.0015)},  // 15 / 10^4
      {"1.5e+3", bitsOf(1500.0)},
      {"1.5D2", bitsOf(150.0)},
      {"1.5Q1", bitsOf(15.0)},
      {"1.5q1", bitsOf(15.0)},
      {"1.5d1", bitsOf(15.0)},
      {"1.5-3", bitsOf(0.0015)},  // a sign after the mantissa starts the exponent
      {"1.5+3", bitsOf(1500.0)},
      {"1E", bitsOf(1.0)},  // a letter without digits is the exponent 0
      {"1.5E3-2", bitsOf(1500.0)},
      {" \t2.5", bitsOf(2.5)},
      {"1.50000", bitsOf(1.5)},
      {"0.001", bitsOf(0.001)},
      {"000123.4500", bitsOf(123.45)},
      // After 1 the zeros are taken while M fits: M = 10^19, adjustment -20; the last 1 is lost.
      {"0.1000000000000000000000001", bitsOf(0.1)},
      {"12345678901234567890", 0x43E5'6A95'319D'63E1u},  // 20 digits below 2^64 fit in M
  };
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(bitsOf(valueOf(c.text)), c.bits) << c.text;
  }
}

TEST(RealTextConversion, MantissaIsCutTo53BitsAndPowersAreRoundedStepByStep) {
  const ConversionCase cases[] = {
      // 2^53 + 3 cut to 2^53 + 2; rounding to nearest would give 2^53 + 4.
      {"9007199254740995", 0x4340'0000'0000'0001u},
      // 2^64 - 1 cut to 2^64 - 2^11; rounding would give 2^64.
      {"18446744073709551615", 0x43EF'FFFF'FFFF'FFFFu},
      // M is full after 20 digits (12345678901234567890, cut to 12345678901234567168); the four
      // digits left add 4 to the exponent. The nearest binary64 would end in ...A06D.
      {"123456789012345678901234", 0x44BA'249B'1F10'A06Cu},
      // 10^33 = 10 x 10^32, where 10^32 is the rounded square of 10^16: one unit in the last place
      // above the nearest binary64 of 10^33 (...C99C).
      {"1e33", 0x46C8'A6E3'2246'C99Du},
      // 1 / 10^23 with 10^23 = 10^7 x 10^16 rounded: one unit above the nearest (...B251).
      {"1e-23", 0x3B28'2DB3'4012'B252u},
      // Below 10^-307 the value is first divided by 10^13, then by 10^307: the subnormal 2024 x
      // 2^-1074 (10^320 alone would overflow to infinity and give zero).
      {"1e-320", 0x0000'0000'0000'07E8u},
  };
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(bitsOf(valueOf(c.text)), c.bits) << c.text;
  }
}

TEST(RealTextConversion, ZeroInfinityNaNAndRangeLimits) {
  constexpr std::uint64_t kPlusZero = 0;
  constexpr std::uint64_t kMinusZero = 0x8000'0000'0000'0000u;
  constexpr std::uint64_t kPlusInfinity = 0x7FF0'0000'0000'0000u;
  constexpr std::uint64_t kMinusInfinity = 0xFFF0'0000'0000'0000u;
  const ConversionCase cases[] = {
      {"", kPlusZero},
      {".", kPlusZero},
      {"+", kPlusZero},
      {"-", kMinusZero},
      {"E5", kPlusZero},
      {"0e400", kPlusZero},  // a zero mantissa stays zero at any exponent
      {"-0e400", kMinusZero},
      {"0.000e-99999", kPlusZero},
      {"1e400", kPlusInfinity},
      {"-1e400", kMinusInfinity},
      {"1e-400", kPlusZero},
      {"-1e-400", kMinusZero},
      {"inf", kPlusInfinity},
      {"Infinity", kPlusInfinity},
      {"-i", kMinusInfinity},
      {"nan", 0x7FFF'FFFF'FFFF'FFFFu},  // every fraction bit set
      {"no", 0x7FFF'FFFF'FFFF'FFFFu},
      {"-N", 0xFFFF'FFFF'FFFF'FFFFu},
  };
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(bitsOf(valueOf(c.text)), c.bits) << c.text;
  }
}

TEST(RealTextConversion, ExponentDigitsWrapModulo2To32) {
  EXPECT_EQ(valueOf("1e4294967297"), 10.0);   // 2^32 + 1 wraps to 1
  EXPECT_EQ(valueOf("1e-4294967295"), 10.0);  // -(2^32 - 1) wraps to 1
  EXPECT_EQ(valueOf("1e4294967295"), 0.1);    // 2^32 - 1 wraps to -1
  EXPECT_EQ(valueOf("1e2147483648"), 0.0);    // wraps to -2^31
}

TEST(RealTextConversion, LongDigitRunsStayWithinRange) {
  // Digits that no longer fit in M only move the exponent, however many there are.
  EXPECT_EQ(bitsOf(valueOf(std::string(100000, '9'))), 0x7FF0'0000'0000'0000u);
  EXPECT_EQ(valueOf("0." + std::string(100000, '0') + "1"), 0.0);
  // 1 and 400 zeros: M = 10^19, the other 381 zeros raise the exponent -400 to -19.
  std::string tenTo400(401, '0');
  tenTo400[0] = '1';
  EXPECT_EQ(valueOf(tenTo400 + "e-400"), 1.0);
}

}  // namespace
