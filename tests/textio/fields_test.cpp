#include "textio/fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using textio::editE;
using textio::editF;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::bit_cast<float>(std::uint32_t{0x7FC00000});          // sign bit clear
const float kNegativeNaN = std::bit_cast<float>(std::uint32_t{0xFFC00000});  // sign bit set

// In the expected texts '_' stands for one blank, so that leading blanks can be counted.
std::string blanked(std::string text) {
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  return text;
}

struct FieldCase {
  float value;
  char letter;  // 'E' or 'F'
  int w;
  int d;
  int k;
  const char* expected;
};

std::string edit(const FieldCase& c) {
  return c.letter == 'E' ? editE(c.value, c.w, c.d, 2, c.k) : editF(c.value, c.w, c.d, c.k);
}

// Every worked example of the E and F fields, each value the binary32 value nearest to it.
TEST(NumericFields, WorkedExamples) {
  const FieldCase cases[] = {
      {1.0f, 'E', 11, 4, 1, "_1.0000E+00"},
      {0.00012345f, 'E', 11, 4, 1, "_1.2345E-04"},
      {-123456.7f, 'E', 11, 4, 1, "-1.2346E+05"},
      {0.0f, 'E', 11, 4, 1, "_0.0000E+00"},
      {-0.0f, 'E', 11, 4, 1, "_0.0000E+00"},
      {9.99995f, 'E', 11, 4, 1, "_1.0000E+01"},
      {1.0f, 'E', 11, 4, 0, "_0.1000E+01"},
      {1.5f, 'E', 10, 3, 1, "_1.500E+00"},
      {-2.5e-7f, 'E', 10, 3, 1, "-2.500E-07"},
      {1.0f, 'E', 12, 5, 1, "_1.00000E+00"},
      {-1.0f, 'E', 12, 5, 1, "-1.00000E+00"},
      {1.0f, 'E', 13, 5, 1, "__1.00000E+00"},
      {std::numeric_limits<float>::max(), 'E', 13, 5, 1, "__3.40282E+38"},
      {std::numeric_limits<float>::denorm_min(), 'E', 13, 5, 1, "__1.40130E-45"},
      {kInf, 'E', 11, 4, 1, "________INF"},
      {-kInf, 'E', 11, 4, 1, "_______-INF"},
      {kNaN, 'E', 11, 4, 1, "________NaN"},
      {0.0f, 'F', 6, 2, 0, "__0.00"},
      {90.0f, 'F', 6, 2, 0, "_90.00"},
      {180.0f, 'F', 6, 2, 0, "180.00"},
      {12.345f, 'F', 6, 2, 0, "_12.35"},
      {0.125f, 'F', 6, 2, 0, "__0.13"},
      {-0.125f, 'F', 6, 2, 0, "_-0.13"},
      {0.05f, 'F', 6, 2, 0, "__0.05"},
      {-0.004f, 'F', 6, 2, 0, "__0.00"},
      {1234.5f, 'F', 6, 2, 0, "******"},
      {-99.995f, 'F', 6, 2, 0, "******"},
      {-0.12345f, 'F', 9, 5, 0, "_-0.12345"},
      {1.0f, 'F', 9, 5, 0, "__1.00000"},
      {-0.12345f, 'F', 9, 4, 0, "__-0.1235"},
      {0.99996f, 'F', 9, 4, 0, "___1.0000"},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(edit(c), blanked(c.expected))
        << c.value << " " << c.letter << c.w << "." << c.d << " k=" << c.k;
  }
}

// Layouts at the edges of the room rules, the exponent forms, special values in narrow and
// signed fields, and digits past those a binary32 value carries.
TEST(NumericFields, RoomSignAndSpecialValueEdges) {
  const FieldCase cases[] = {
      // E, k = 0: r = 0 drops the leading zero; r < 0 gives asterisks.
      {1.0f, 'E', 9, 4, 0, ".1000E+01"},
      {-1.0f, 'E', 10, 4, 0, "-.1000E+01"},
      {-1.0f, 'E', 9, 4, 0, "*********"},
      // E, k = 1: r = 0 is not enough room.
      {1.0f, 'E', 10, 4, 1, "1.0000E+00"},  // r = 1: no blank
      {1.0f, 'E', 9, 4, 1, "*********"},
      {-1.0f, 'E', 10, 4, 1, "**********"},
      // k = 2: two digits before the point and d - 1 after; too large a k gives asterisks.
      {1.0f, 'E', 12, 4, 2, "__10.000E-01"},
      {1.0f, 'E', 12, 4, 6, "************"},
      // Zero uses the unscaled layout also for k = 2.
      {0.0f, 'E', 12, 4, 2, "__0.0000E+00"},
      // Infinity and NaN: three letters, a minus for the sign bit, asterisks when too narrow.
      {kInf, 'E', 3, 1, 1, "INF"},
      {-kInf, 'E', 3, 1, 1, "***"},
      {-kInf, 'F', 4, 1, 0, "-INF"},
      {kNegativeNaN, 'F', 9, 5, 0, "_____-NaN"},
      {kNaN, 'F', 9, 4, 0, "______NaN"},
      // F, r = 0: no leading zero; a negative value puts its minus before the point.
      {0.5f, 'F', 3, 2, 0, ".50"},
      {-0.5f, 'F', 4, 2, 0, "-.50"},
      {-0.5f, 'F', 3, 2, 0, "***"},
      // F, shown as zero: right-aligned, never a minus; "." and d zeros when r = 0.
      {-0.001f, 'F', 5, 2, 0, "_0.00"},
      {0.001f, 'F', 3, 2, 0, ".00"},
      {-0.001f, 'F', 4, 2, 0, "_.00"},
      {0.001f, 'F', 2, 2, 0, "**"},
      // F with d = 0.
      {7.0f, 'F', 3, 0, 0, "_7."},
      // 14.5 scales to the binary64 value 1.4499999999999999555...: its digits, taken exactly,
      // put a 4 in the rounding place.
      {14.5f, 'F', 4, 0, 0, "_14."},
      {0.0f, 'F', 3, 0, 0, "_0."},
      // F with k = 1: the value is shown times ten, zero is not changed.
      {1.5f, 'F', 6, 2, 1, "_15.00"},
      {0.0f, 'F', 6, 2, 1, "__0.00"},
      // The largest binary32 value with all its integer digits: digits 9 to 39 are zeros,
      // digit 8 (4) is not rounded away.
      {std::numeric_limits<float>::max(), 'F', 42, 1, 0,
       "_340282340000000000000000000000000000000.0"},
      {std::numeric_limits<float>::max(), 'F', 40, 1, 0,
       "****************************************"},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(edit(c), blanked(c.expected))
        << c.value << " " << c.letter << c.w << "." << c.d << " k=" << c.k;
  }
}

TEST(NumericFields, ExponentPartForms) {
  // Three-digit exponents (binary64): with e = 2 the sign takes the letter's place.
  EXPECT_EQ(editE(1.0e100, 12, 4, 2, 1), blanked("__1.0000+100"));
  EXPECT_EQ(editE(1.5e-200, 12, 4, 2, 1), blanked("__1.5000-200"));
  EXPECT_EQ(editE(1.0e100, 13, 4, 3, 1), blanked("__1.0000E+100"));
  EXPECT_EQ(editE(1.0e100, 13, 4, 1, 1), "*************");
  // e = 1: one digit only while the exponent is below 10.
  EXPECT_EQ(editE(1.0f, 9, 4, 1, 1), "1.0000E+0");
  EXPECT_EQ(editE(1.0e10f, 9, 4, 1, 1), "*********");
  // e = 3 with a two-digit exponent: leading zeros.
  EXPECT_EQ(editE(0.05, 24, 15, 3, 1), blanked("__5.000000000000000E-002"));
}

}  // namespace
