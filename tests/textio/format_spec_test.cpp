/*
 * Feeds format texts to parseFormatSpec and checks what comes back. Accepted texts are compared
 * through describe, which turns the parsed descriptors into one normalised line, so differences in
 * case and spacing drop out. One accepted text is also run through writeRecords, to tie the parse
 * to the columns written. Rejected texts must throw FormatSpecError with a message that holds both
 * the reason and the format text itself.
 */
#include "textio/format_spec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/format_testing.hpp"

namespace {

using testing_support::describe;
using testing_support::writeRecords;
using textio::FormatSpecError;
using textio::parseFormatSpec;

TEST(ParseFormatSpec, BlanksCaseSlashesDoubledApostrophesAndExponentDigits) {
  // The slashes separate items without commas, and '//' yields two record ends. The plus sign of
  // +1P is dropped, and the doubled apostrophe comes back as one.
  EXPECT_EQ(describe(parseFormatSpec(" 7 ( 1pe10.3 , 2x, 'it''s' / 'b' //, e12.5e3, +1P, f6.2 ) ")),
            "1P E10.3 2X 'it's' / 'b' / / E12.5E3 1P F6.2");
  // Blanks inside a number are dropped, so '1 7X' is 17X, while those inside a literal are kept.
  EXPECT_EQ(describe(parseFormatSpec("5(1 7X,' a b ')")), "17X ' a b '");
  EXPECT_TRUE(parseFormatSpec("5()").descriptors.empty());
}

TEST(ParseFormatSpec, AnXWithoutCountSkipsOneColumn) {
  EXPECT_EQ(describe(parseFormatSpec("9(X,'a', x ,1PE10.3,X)")), "1X 'a' 1X 1P E10.3 1X");
  EXPECT_EQ(writeRecords(parseFormatSpec("9('a',X,'b')"), {}), (std::vector<std::string>{"a b"}));
}

TEST(ParseFormatSpec, TheLabelIsAnyRunOfDigitsAndBlanks) {
  for (const char* text : {"(1X,'a')", "0(1X,'a')", "123456(1X,'a')", " 60 12 (1X,'a')"}) {
    EXPECT_EQ(describe(parseFormatSpec(text)), "1X 'a'") << text;
  }
}

struct Rejection {
  const char* text;
  const char* reason;  // a part of the message that names the fault
};

TEST(ParseFormatSpec, RejectsMalformedTextsWithAReason) {
  // Near pairs pin down which fault is reported: '(1X,' lacks the parenthesis but '(1X,)' lacks an
  // item, and E.4 has no width while E0.4 has one that is too small. 32768 is the first number
  // above the limit.
  const Rejection cases[] = {
      {"", "expected '('"},
      {"6012 x", "expected '('"},
      {"6012", "expected '('"},
      {"6012 1X)", "expected '('"},
      {"6012(1X", "missing ')'"},
      {"6012(1X,", "missing ')'"},
      {"6012(1X))", "text after the closing parenthesis"},
      {"6012(1X) 5", "text after the closing parenthesis"},
      {"6012('abc)", "unterminated literal"},
      {"6012(I5)", "unknown edit descriptor 'I'"},
      {"6012(2A5)", "unknown edit descriptor 'A'"},
      {"6012(D11.4)", "unknown edit descriptor 'D'"},
      {"6012(E11)", "missing '.d'"},
      {"6012(E.4)", "missing field width"},
      {"6012(F6.)", "missing digit count"},
      {"6012(E0.4)", "field width must be at least 1"},
      {"6012(E32768.4)", "field width above 32767"},
      {"6012(0E11.4)", "repeat count must be at least 1"},
      {"6012(32768E11.4)", "count above 32767"},
      {"6012(E11.4E)", "missing exponent digit count"},
      {"6012(E11.4E0)", "exponent digit count must be at least 1"},
      {"6012(0X)", "skip count must be at least 1"},
      {"6012(P)", "missing scale factor"},
      {"6012(-1PE11.4)", "negative scale factors"},
      {"6012(+1)", "scale factor kP"},
      {"6012(1P2X)", "only an E or F field may follow kP directly"},
      {"6012((1X))", "inner parentheses"},
      {"6012(2(1X))", "inner parentheses"},
      {"6012(1X,,2X)", "empty item"},
      {"6012(,1X)", "empty item"},
      {"6012(1X,)", "missing item after ','"},
      {"6012(1X 2X)", "expected ',' or ')'"},
      {"6012(2'ab')", "a literal takes no repeat count"},
      {"6012(2/)", "a record end takes no repeat count"},
      {"6012(3)", "count without an edit descriptor"},
  };
  for (const Rejection& c : cases) {
    try {
      parseFormatSpec(c.text);
      // Reached only when the parser accepts the text. The failure is recorded without leaving the
      // loop, so the remaining rows still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const FormatSpecError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.text << " -> " << message;
      EXPECT_NE(message.find(c.text), std::string::npos) << message;
    }
  }
}

}  // namespace
