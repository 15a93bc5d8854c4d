#include "textio/decimal_digits.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using textio::decimalDigits;
using textio::DigitMode;
using textio::DigitString;

// A fraction-mode count so low that the rounding position is never positive: the digits come
// back as truncated, unrounded.
constexpr int kNoRounding = -1000;

std::string digitText(const DigitString& s, int count = textio::kDigitCount) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += static_cast<char>('0' + s.digit(i));
  return text;
}

struct FloatDigitsCase {
  float value;
  int n;
  DigitMode mode;
  const char* digits;  // the leading digits expected; the rest must be zeros
  int exponent;
};

TEST(DecimalDigitsFloat, TruncatesEightDigitsAndRoundsHalfUpAtTheModesPosition) {
  const FloatDigitsCase cases[] = {
      {1.0f, 5, DigitMode::Significant, "1", 1},
      // 9.99995 is 9.99995040...: digit 6 is 5, and the carry runs past the first digit. The
      // digits after the rounding position keep their values.
      {9.99995f, 5, DigitMode::Significant, "10000004", 2},
      // -123456.7 is -123456.703125.
      {-123456.7f, 5, DigitMode::Significant, "1234607", 6},
      {0.125f, 2, DigitMode::Fraction, "13", 0},
      {-0.125f, 2, DigitMode::Fraction, "13", 0},
      // 0.004 at two decimals: p = 1 and digit 1 is 4, nothing changes.
      {0.004f, 2, DigitMode::Fraction, "40000001", -2},
      // 0.006 at two decimals: digit 1 rounds up, past the first digit: 0.01.
      {0.006f, 2, DigitMode::Fraction, "1", -1},
      // 0.0006 at two decimals: p = 0, no rounding even though digit 1 is 6.
      {0.0006f, 2, DigitMode::Fraction, "60000002", -3},
      // p above 8 is lowered to 8: 1.2345679 is 1.23456788..., digit 8 (8) carries.
      {1.2345679f, 12, DigitMode::Significant, "1234568", 1},
      // 3.4028235e38 is 3.40282346...e38: digit 8 is 4 and stays.
      {std::numeric_limits<float>::max(), 40, DigitMode::Fraction, "34028234", 39},
      // v = 14.5 / 10 is the binary64 value 1.44999999999999995559...: exact extraction gives
      // 1, 4, 4, 9, ..., so two significant digits round down.
      {14.5f, 2, DigitMode::Significant, "14499999", 2},
      {14.5f, kNoRounding, DigitMode::Fraction, "14499999", 2},
      {std::numeric_limits<float>::denorm_min(), kNoRounding, DigitMode::Fraction, "14012984", -44},
      {0.0f, 4, DigitMode::Significant, "", 0},
      {-0.0f, 4, DigitMode::Fraction, "", 0},
  };
  for (const FloatDigitsCase& c : cases) {
    const DigitString s = decimalDigits(c.value, c.n, c.mode);
    std::string expected = c.digits;
    expected.resize(textio::kDigitCount, '0');
    EXPECT_EQ(s.kind, DigitString::Kind::Finite) << c.value;
    EXPECT_EQ(digitText(s), expected) << c.value << " n=" << c.n;
    EXPECT_EQ(s.exponent, c.exponent) << c.value << " n=" << c.n;
  }
}

TEST(DecimalDigitsFloat, InfinityAndNaNWhateverTheSign) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(decimalDigits(inf, 4, DigitMode::Significant).kind, DigitString::Kind::Infinity);
  EXPECT_EQ(decimalDigits(-inf, 4, DigitMode::Fraction).kind, DigitString::Kind::Infinity);
  EXPECT_EQ(decimalDigits(std::bit_cast<float>(0x7FC00000U), 4, DigitMode::Significant).kind,
            DigitString::Kind::NaN);
  EXPECT_EQ(decimalDigits(std::bit_cast<float>(0xFFC00000U), 4, DigitMode::Significant).kind,
            DigitString::Kind::NaN);
}

struct DoubleDigitsCase {
  double value;
  int n;
  DigitMode mode;
  const char* digits;
  int exponent;
};

TEST(DecimalDigitsDouble, SeventeenDigitsZeroExponentFieldAndTheSeventeenthDigitRule) {
  const DoubleDigitsCase cases[] = {
      // 1 + 2^-52 = 1.0000000000000002220446...: 17 digits are taken, the later ones are zeros.
      {1.0 + 0x1p-52, kNoRounding, DigitMode::Fraction, "10000000000000002", 1},
      // p = 17: digit 17 (2) does not round and is then set to 0.
      {1.0 + 0x1p-52, 15, DigitMode::Fraction, "1", 1},
      // p = 16: digit 17 is left as it is (it is never shown).
      {1.0 + 0x1p-52, 14, DigitMode::Fraction, "10000000000000002", 1},
      // v = 14.5 / 10 = 1.4499999999999999555910790...: the digits of v, exactly.
      {14.5, kNoRounding, DigitMode::Fraction, "14499999999999999", 2},
      // 0.1 x 10^2 rounds to 10 in binary64; the division by 10 gives v = 1 and X = 0.
      {0.1, 16, DigitMode::Fraction, "1", 0},
      // Exponent field zero: subnormal numbers and zero give zeros and X = 0.
      {std::numeric_limits<double>::denorm_min(), 16, DigitMode::Fraction, "", 0},
      {-std::numeric_limits<double>::denorm_min(), 16, DigitMode::Fraction, "", 0},
      {std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}), 16, DigitMode::Fraction, "", 0},
      {-0.0, 16, DigitMode::Significant, "", 0},
  };
  for (const DoubleDigitsCase& c : cases) {
    const DigitString s = decimalDigits(c.value, c.n, c.mode);
    std::string expected = c.digits;
    expected.resize(textio::kDigitCount, '0');
    EXPECT_EQ(digitText(s), expected) << c.value << " n=" << c.n;
    EXPECT_EQ(s.exponent, c.exponent) << c.value << " n=" << c.n;
  }
  EXPECT_EQ(decimalDigits(-std::numeric_limits<double>::infinity(), 16, DigitMode::Fraction).kind,
            DigitString::Kind::Infinity);
  EXPECT_EQ(decimalDigits(std::numeric_limits<double>::quiet_NaN(), 16, DigitMode::Fraction).kind,
            DigitString::Kind::NaN);
}

// The exact decimal expansion of a positive finite binary32 value m x 2^e, computed with
// integers in base 10^9: m x 2^e for e >= 0, and m x 5^-e / 10^-e for e < 0.
struct ExactDecimal {
  std::string digits;  // all significant digits, the first one not zero
  int exponent;        // the value is 0.digits x 10^exponent
};

ExactDecimal exactDecimal(float x) {
  constexpr std::uint32_t kLimbBase = 1000000000;
  const auto bits = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t field = (bits >> 23) & 0xFF;
  std::uint32_t m = bits & 0x7FFFFF;
  int e = -149;
  if (field != 0) {
    m |= 0x800000;
    e = static_cast<int>(field) - 150;
  }
  std::vector<std::uint32_t> limbs{m};  // least significant first
  auto multiply = [&](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  };
  int decimalShift = 0;
  for (int i = 0; i < (e >= 0 ? e : -e); ++i)
    multiply(e >= 0 ? 2 : 5);
  if (e < 0) decimalShift = e;
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(limbs[i]);
    digits += std::string(9 - limb.size(), '0') + limb;
  }
  return {digits, static_cast<int>(digits.size()) + decimalShift};
}

// For random binary32 values the eight truncated digits and X agree with the exact expansion.
// Only where the exact digits 9 to 14 are all 0 or all 9 may the binary64 scaling put the value
// on the other side of an eight-digit boundary; there one unit of the eighth digit is allowed,
// in the direction of that boundary.
TEST(DecimalDigitsFloat, TruncatedDigitsMatchTheExactDecimalExpansion) {
  constexpr int kSamples = 300000;
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::uint32_t> positiveFinite(1, 0x7F7FFFFF);
  int nearBoundary = 0;
  for (int i = 0; i < kSamples; ++i) {
    const float x = std::bit_cast<float>(positiveFinite(random));
    const ExactDecimal exact = exactDecimal(x);
    std::string padded = exact.digits;
    padded.resize(20, '0');
    const std::int64_t exactEight = std::stoll(padded.substr(0, 8));
    const std::string tail = padded.substr(8, 6);

    const DigitString s = decimalDigits(x, kNoRounding, DigitMode::Fraction);
    const std::int64_t eight = std::stoll(digitText(s, 8));
    // Difference in units of the eighth exact digit.
    std::int64_t difference = 0;
    if (s.exponent == exact.exponent) {
      difference = eight - exactEight;
    } else if (s.exponent == exact.exponent + 1) {
      difference = eight * 10 - exactEight;
    } else if (s.exponent == exact.exponent - 1) {
      difference = eight - exactEight * 10;
    } else {
      ADD_FAILURE() << "exponent " << s.exponent << " for " << x << ", exact " << exact.exponent;
      continue;
    }
    if (tail == "000000") {
      ++nearBoundary;
      EXPECT_TRUE(difference == 0 || difference == -1) << x << ": " << exact.digits;
    } else if (tail == "999999") {
      ++nearBoundary;
      EXPECT_TRUE(difference == 0 || difference == 1) << x << ": " << exact.digits;
    } else {
      EXPECT_EQ(difference, 0) << x << ": " << exact.digits;
    }
    for (int d = 9; d <= textio::kDigitCount; ++d)
      ASSERT_EQ(s.digit(d), 0) << x;
  }
  // The sample also holds the near-boundary values, such as the integers of eight digits.
  EXPECT_GT(nearBoundary, 0);
}

}  // namespace
