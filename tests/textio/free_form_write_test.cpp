/*
 * Checks how a list of free-form items is laid out as one record and how that record reaches a
 * console stream. Three of the tests compare the string that formatFreeForm returns, blank by
 * blank. The last one passes items to writeFreeForm and reads the bytes back from the captured
 * descriptor, line end included.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/test_support.hpp"
#include "textio/free_form_write.hpp"
#include "textio/unit.hpp"

namespace {

using textio::formatFreeForm;
using Item = textio::FreeFormItem;

TEST(FreeFormWrite, TextsGetOneLeadingBlankAndAreJoinedAsTheyStand) {
  EXPECT_EQ(formatFreeForm({Item::Text(" Enter NANG = number of angles between 0 and 90")}),
            "  Enter NANG = number of angles between 0 and 90");
  EXPECT_EQ(formatFreeForm({Item::Text(" Enter complex refractive index of sphere in form"),
                            Item::Text(" (a,b)   [ (0,0) to stop]")}),
            "  Enter complex refractive index of sphere in form (a,b)   [ (0,0) to stop]");
  EXPECT_EQ(formatFreeForm({Item::Text("a"), Item::Text("b  "), Item::Text("'c'")}), " ab  'c'");
  EXPECT_EQ(formatFreeForm({}), " ");
  EXPECT_EQ(formatFreeForm({Item::Text("")}), " ");
}

TEST(FreeFormWrite, IntegersGetTwoBlanksOrOneBeforeTheMinus) {
  struct Case {
    std::int32_t value;
    const char* record;
  };
  // Each record is the opening blank, the number with its own lead, one blank after the number,
  // and the text with the blank it begins with. So 3 has 1 + 2 blanks before it and 1 + 1 after
  // it, while -1 has 1 + 1 before the minus.
  const Case cases[] = {
      {3, "   3  is invalid entry"},
      {-1, "  -1  is invalid entry"},
      {12345, "   12345  is invalid entry"},
      {0, "   0  is invalid entry"},
      {std::numeric_limits<std::int32_t>::max(), "   2147483647  is invalid entry"},
      {std::numeric_limits<std::int32_t>::min(), "  -2147483648  is invalid entry"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatFreeForm({Item::Integer(c.value), Item::Text(" is invalid entry")}), c.record)
        << c.value;
  }
  // Integer after integer, and a text after an integer that starts without a blank.
  EXPECT_EQ(formatFreeForm({Item::Integer(1), Item::Integer(-20), Item::Text("x")}), "   1 -20 x");
}

TEST(FreeFormWrite, RealItemCarriesItsOwnBlanks) {
  EXPECT_EQ(formatFreeForm({Item::Text("Error: NMX &gt; NMXX="), Item::Integer(150000),
                            Item::Text(" for |m|x="), Item::Real(200000.0)}),
            " Error: NMX &gt; NMXX=  150000  for |m|x=  200000.000000000");
  EXPECT_EQ(formatFreeForm({Item::Real(-0.5), Item::Text("m")}), "  -0.500000000000000 m");
}

TEST(FreeFormWrite, RecordGoesToItsStreamWithCrLf) {
  testing_support::CatchProgramEnd catcher;
  {
    // The text is read with no stop in between, so the record must have reached the descriptor by
    // the time writeFreeForm returns.
    testing_support::CapturedFd err(2);
    textio::writeFreeForm(textio::kErrorUnit, {Item::Integer(-1), Item::Text(" is invalid entry")});
    EXPECT_EQ(err.text(), "  -1  is invalid entry\r\n");
  }
  {
    testing_support::CapturedFd out(1);
    textio::writeFreeForm(textio::kDefaultUnit, {Item::Text(" Enter x")});
    EXPECT_EQ(out.text(), "  Enter x\r\n");
  }
}

}  // namespace
