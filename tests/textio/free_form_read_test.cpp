/*
 * Reads integers, reals and complex pairs with textio::readFreeForm, from lines held in memory or
 * from a faked standard input. The table tests preset the variables, run one read through runRead
 * and then check three things: how the read ended, what the variables hold, and how many lines
 * were taken. A failing read ends the program, so runRead catches that end and tells the failures
 * apart by the report on standard error. The later tests cover several reads in a row, the unit
 * overloads, and very long or random input.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/memory_records.hpp"
#include "support/test_support.hpp"
#include "textio/free_form_read.hpp"
#include "textio/termination.hpp"
#include "textio/unit.hpp"

namespace {

using testing_support::CapturedFd;
using testing_support::CatchProgramEnd;
using testing_support::ProgramEnd;
using Lines = std::vector<std::string>;

using LinesSource = testing_support::MemoryRecords;

// How a read ended.
enum class Ending { Value, IllegalCharacter, EndOfFile };

using testing_support::kEndOfFileReport;
using testing_support::kIllegalCharacterReport;

// Runs one read with the program's end caught and standard error captured.
template <typename Read>
Ending runRead(Read&& read) {
  // Both guards must exist before the read starts: the first turns the program's end into a
  // ProgramEnd exception, the second collects what goes to descriptor 2, standard error. They are
  // local, so each call starts with a fresh capture.
  CatchProgramEnd catcher;
  CapturedFd err(2);
  try {
    read();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, textio::kStatusRuntimeError);
    // Both failures end with the same status, so only the report text can tell them apart.
    const std::string report = err.text();
    if (report == kIllegalCharacterReport) return Ending::IllegalCharacter;
    if (report == kEndOfFileReport) return Ending::EndOfFile;
    ADD_FAILURE() << "unexpected report: " << report;
    return Ending::Value;
  }
  // A read that returns normally must not have written a report either.
  EXPECT_EQ(err.text(), "");
  return Ending::Value;
}

// Reals are compared by their bits because == would hide two differences: a NaN is unequal even to
// itself, and -0.0 equals 0.0.
std::uint32_t bitsOf(float x) {
  return std::bit_cast<std::uint32_t>(x);
}

// Values put into the variables before a read. No table input spells one of them as a result, so
// finding one afterwards means that nothing was stored. The real and imaginary parts get different
// ones, so that a mix-up of the two would show.
constexpr std::int32_t kIntegerBefore = 99;
constexpr float kRealBefore = 99.0f;
constexpr float kReBefore = 7.0f;
constexpr float kImBefore = 9.0f;
constexpr float kPlusInfinity = std::numeric_limits<float>::infinity();
// NaNs with every fraction bit set.
const float kNaN = std::bit_cast<float>(std::uint32_t{0x7FFF'FFFFu});
// Differs from kNaN in the sign bit alone, which shows that the minus of "-nan" is applied.
const float kMinusNaN = std::bit_cast<float>(std::uint32_t{0xFFFF'FFFFu});

// Brackets around each line keep blanks and empty lines visible in a failure message: the lines ""
// and "4" become "[][4]".
std::string describe(const Lines& lines) {
  std::string s;
  for (const std::string& line : lines)
    s += "[" + line + "]";
  return s;
}

// Every read that ends with a value must have taken exactly the given lines.
void expectAllTaken(const LinesSource& source, Ending ending, const Lines& lines) {
  if (ending == Ending::Value) {
    EXPECT_EQ(source.taken(), source.size()) << describe(lines);
  }
}

TEST(FreeFormReadInteger, AcceptedFormsNullsAndFailures) {
  struct Case {
    Lines lines;
    Ending ending;
    std::int32_t value;
  };
  // Integers beyond 32 bits wrap instead of failing: 4294967299 is 2^32 + 3 and gives 3, and
  // -4294967297 is -(2^32 + 1) and gives -1. A sign without digits counts as 0. In "2*5" the 2 is
  // a repeat count and 5 the value; with a separator after the star the item is null and the
  // variable keeps its content.
  const Case cases[] = {
      {{"3"}, Ending::Value, 3},
      {{"  -7  8"}, Ending::Value, -7},
      {{"1,5"}, Ending::Value, 1},
      {{"+12/"}, Ending::Value, 12},
      {{"5 , 6"}, Ending::Value, 5},
      {{"\t42\t"}, Ending::Value, 42},
      {{","}, Ending::Value, kIntegerBefore},
      {{"  /"}, Ending::Value, kIntegerBefore},
      {{"2*5"}, Ending::Value, 5},
      {{"2*", "", " 7"}, Ending::Value, 7},  // the value after a count may come on a later line
      {{"2*,"}, Ending::Value, kIntegerBefore},
      {{"3*/"}, Ending::Value, kIntegerBefore},
      {{"", "4"}, Ending::Value, 4},
      {{"   ", "\t \t", "4"}, Ending::Value, 4},
      {{"-"}, Ending::Value, 0},
      {{"+"}, Ending::Value, 0},
      {{"2147483648"}, Ending::Value, std::numeric_limits<std::int32_t>::min()},
      {{"-2147483648"}, Ending::Value, std::numeric_limits<std::int32_t>::min()},
      {{"4294967299"}, Ending::Value, 3},
      {{"-4294967297"}, Ending::Value, -1},
      {{"1.5"}, Ending::IllegalCharacter, kIntegerBefore},
      {{"2.0"}, Ending::IllegalCharacter, kIntegerBefore},
      {{"(1.33,0.01)"}, Ending::IllegalCharacter, kIntegerBefore},
      {{"n"}, Ending::IllegalCharacter, kIntegerBefore},
      {{"no"}, Ending::IllegalCharacter, kIntegerBefore},
      {{"1e3"}, Ending::IllegalCharacter, kIntegerBefore},
      {{"--1"}, Ending::IllegalCharacter, kIntegerBefore},
      {{}, Ending::EndOfFile, kIntegerBefore},
      {{"", "  ", "\t"}, Ending::EndOfFile, kIntegerBefore},
      {{"2*"}, Ending::EndOfFile, kIntegerBefore},
  };
  for (const Case& c : cases) {
    LinesSource source(c.lines);
    std::int32_t value = kIntegerBefore;
    const Ending ending = runRead([&] { textio::readFreeForm(source, value); });
    EXPECT_EQ(ending, c.ending) << describe(c.lines);
    // Checked for failing reads too: their rows expect the preset value, so a bad item must be
    // detected before anything is stored.
    EXPECT_EQ(value, c.value) << describe(c.lines);
    expectAllTaken(source, ending, c.lines);
  }
}

TEST(FreeFormReadReal, AcceptedFormsNullsAndFailures) {
  struct Case {
    Lines lines;
    Ending ending;
    float value;
  };
  // The exponent may follow Q or D, or a bare sign: "1.5-3" is 1.5 times 10^-3, or 0.0015. "E5"
  // has no digits before the exponent and gives 0. Words starting with n are NaN here, though the
  // integer read rejects the same texts. Values out of range go to infinity or to a zero that
  // keeps its sign.
  const Case cases[] = {
      {{"3"}, Ending::Value, 3.0f},
      {{"  -7  8"}, Ending::Value, -7.0f},
      {{"1.5"}, Ending::Value, 1.5f},
      {{"1,5"}, Ending::Value, 1.0f},
      {{"1,33"}, Ending::Value, 1.0f},  // a decimal comma ends the value
      {{" 1.33 "}, Ending::Value, 1.33f},
      {{"0.01"}, Ending::Value, 0.01f},
      {{"1.5Q1"}, Ending::Value, 15.0f},
      {{"1.5D1"}, Ending::Value, 15.0f},
      {{"1.5-3/"}, Ending::Value, 0.0015f},
      {{"0.1000000000000000000000001"}, Ending::Value, 0.1f},
      {{","}, Ending::Value, kRealBefore},
      {{"/"}, Ending::Value, kRealBefore},
      {{"2*5"}, Ending::Value, 5.0f},
      {{"", "4"}, Ending::Value, 4.0f},
      {{"-inf"}, Ending::Value, -kPlusInfinity},
      {{"1e39"}, Ending::Value, kPlusInfinity},  // beyond binary32
      {{"1e-50"}, Ending::Value, 0.0f},
      {{"-1e-50"}, Ending::Value, -0.0f},
      {{"E5"}, Ending::Value, 0.0f},
      {{"n"}, Ending::Value, kNaN},
      {{"nan"}, Ending::Value, kNaN},
      {{"no"}, Ending::Value, kNaN},
      {{"-nan"}, Ending::Value, kMinusNaN},
      {{"(1.33,0.01)"}, Ending::IllegalCharacter, kRealBefore},
      {{"2x"}, Ending::IllegalCharacter, kRealBefore},
      {{"1.5.2"}, Ending::IllegalCharacter, kRealBefore},
      {{}, Ending::EndOfFile, kRealBefore},
  };
  for (const Case& c : cases) {
    LinesSource source(c.lines);
    float value = kRealBefore;
    const Ending ending = runRead([&] { textio::readFreeForm(source, value); });
    EXPECT_EQ(ending, c.ending) << describe(c.lines);
    EXPECT_EQ(bitsOf(value), bitsOf(c.value)) << describe(c.lines);
    expectAllTaken(source, ending, c.lines);
  }
}

TEST(FreeFormReadComplex, AcceptedFormsNullsAndFailures) {
  struct Case {
    Lines lines;
    Ending ending;
    float re;
    float im;
  };
  // The real part ends at a comma, a blank or a line end, and the rest up to ")" is the imaginary
  // part, even over several lines. Neither part is stored until that ")" is found, so "(1.5,2"
  // meets the end of file with both variables unchanged. A comma or slash as the first item is
  // null for the whole pair and needs no ")".
  const Case cases[] = {
      {{"(1.33,0.01)"}, Ending::Value, 1.33f, 0.01f},
      {{"( 1.33 , 0.01 )"}, Ending::Value, 1.33f, 0.01f},
      {{"(1.33 0.01)"}, Ending::Value, 1.33f, 0.01f},
      {{"(1.33\t0.01)"}, Ending::Value, 1.33f, 0.01f},
      {{"(1.33,", "0.01)"}, Ending::Value, 1.33f, 0.01f},
      {{"(", "", "  1.5,2)"}, Ending::Value, 1.5f, 2.0f},  // line ends after "(" are skipped
      {{"(1.5,", "", " 2 . 5 ", " )"}, Ending::Value, 1.5f, 2.5f},  // blanks left out
      {{"(1.5, 2) 5 6"}, Ending::Value, 1.5f, 2.0f},
      {{"(0,0)"}, Ending::Value, 0.0f, 0.0f},
      {{"(1e39,-1e-50)"}, Ending::Value, kPlusInfinity, -0.0f},
      {{"(nan,-inf)"}, Ending::Value, kNaN, -kPlusInfinity},
      {{"3", "4)"}, Ending::Value, 3.0f, 4.0f},  // no parenthesis: waits for a ")"
      {{"  -7  8", ")"}, Ending::Value, -7.0f, 8.0f},
      {{"1,5)"}, Ending::Value, 1.0f, 5.0f},
      {{"1,5", ")"}, Ending::Value, 1.0f, 5.0f},
      {{"2*(1,2)"}, Ending::Value, 1.0f, 2.0f},
      {{"(1.5,)"}, Ending::Value, 1.5f, kImBefore},
      {{"(1.5", ")"}, Ending::Value, 1.5f, kImBefore},
      {{"(2*,5)"}, Ending::Value, kReBefore, 5.0f},
      {{","}, Ending::Value, kReBefore, kImBefore},
      {{"/"}, Ending::Value, kReBefore, kImBefore},
      {{"  , 3)"}, Ending::Value, kReBefore, kImBefore},
      {{"3"}, Ending::EndOfFile, kReBefore, kImBefore},
      {{"  -7  8"}, Ending::EndOfFile, kReBefore, kImBefore},
      {{"1,5"}, Ending::EndOfFile, kReBefore, kImBefore},
      {{"(1.5,2"}, Ending::EndOfFile, kReBefore, kImBefore},
      {{"("}, Ending::EndOfFile, kReBefore, kImBefore},
      // "(1.5)" makes "1.5)" the real part's text; after a further ")" its check fails.
      {{"(1.5)"}, Ending::EndOfFile, kReBefore, kImBefore},
      {{"(1.5)", ")"}, Ending::IllegalCharacter, kReBefore, kImBefore},
      // "(,0.5)" takes the comma into the real part's text.
      {{"(,0.5)"}, Ending::EndOfFile, kReBefore, kImBefore},
      {{"(,0.5)", ")"}, Ending::IllegalCharacter, kReBefore, kImBefore},
      // Everything non-blank up to the ")" is the imaginary part; the real part is stored first.
      {{"1.5", "x)"}, Ending::IllegalCharacter, 1.5f, kImBefore},
      {{"(1.5,2,3)"}, Ending::IllegalCharacter, 1.5f, kImBefore},
      {{"(1.5/2)"}, Ending::IllegalCharacter, 1.5f, kImBefore},
      {{"(1.5x,2)"}, Ending::IllegalCharacter, kReBefore, kImBefore},
  };
  for (const Case& c : cases) {
    LinesSource source(c.lines);
    float re = kReBefore;
    float im = kImBefore;
    const Ending ending = runRead([&] { textio::readFreeForm(source, re, im); });
    EXPECT_EQ(ending, c.ending) << describe(c.lines);
    // The parts are checked separately because a failure can fall between them: "(1.5,2,3)" stores
    // 1.5, then rejects "2,3" and leaves the imaginary part alone.
    EXPECT_EQ(bitsOf(re), bitsOf(c.re)) << describe(c.lines);
    EXPECT_EQ(bitsOf(im), bitsOf(c.im)) << describe(c.lines);
    expectAllTaken(source, ending, c.lines);
  }
}

TEST(FreeFormRead, EachReadStartsOnAFreshRecord) {
  // The rest of a line is dropped when a read ends: the first read takes 1 and loses the 2, the
  // complex read spans two lines and loses the 5, and the last one loses the 8. That makes five
  // lines for four reads.
  LinesSource source({"1 2", "(3,", "4) 5", "6", "7.5 8"});
  std::int32_t first = 0;
  float re = 0.0f;
  float im = 0.0f;
  std::int32_t second = 0;
  float real = 0.0f;
  EXPECT_EQ(runRead([&] {
              textio::readFreeForm(source, first);
              textio::readFreeForm(source, re, im);
              textio::readFreeForm(source, second);
              textio::readFreeForm(source, real);
            }),
            Ending::Value);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(re, 3.0f);
  EXPECT_EQ(im, 4.0f);
  EXPECT_EQ(second, 6);
  EXPECT_EQ(real, 7.5f);
  EXPECT_EQ(source.taken(), 5u);
}

TEST(FreeFormRead, UnitOverloadsReadStandardInput) {
  CatchProgramEnd catcher;
  // The first line ends in a carriage return and a newline, and the former must not count as an
  // illegal character after the 12.
  testing_support::FakeStdin input("12\r\n(1.5,\t-2)\n  0.25\n");
  std::int32_t integer = 0;
  float re = 0.0f;
  float im = 0.0f;
  float real = 0.0f;
  textio::readFreeForm(textio::kDefaultUnit, integer);
  textio::readFreeForm(textio::kDefaultUnit, re, im);
  textio::readFreeForm(textio::kDefaultUnit, real);
  EXPECT_EQ(integer, 12);
  EXPECT_EQ(re, 1.5f);
  EXPECT_EQ(im, -2.0f);
  EXPECT_EQ(real, 0.25f);

  // The three lines are used up by now, so this read has to end the program. Standard error is
  // captured only from here on.
  CapturedFd err(2);
  try {
    textio::readFreeForm(textio::kDefaultUnit, real);
    ADD_FAILURE() << "the read returned at the end of input";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, textio::kStatusRuntimeError);
  }
  EXPECT_EQ(err.text(), kEndOfFileReport);
}

TEST(FreeFormRead, AnyBytesEndInAValueOrAReport) {
  // The explicit length is needed: built from the pointer alone, the string would stop at the
  // first zero byte and be empty.
  const std::string nul("\0\0", 2);
  EXPECT_EQ(runRead([&] {
              LinesSource s({nul});
              std::int32_t v = 0;
              textio::readFreeForm(s, v);
            }),
            Ending::IllegalCharacter);
  EXPECT_EQ(runRead([&] {
              LinesSource s({"(" + nul + ",1)"});
              float re = 0.0f;
              float im = 0.0f;
              textio::readFreeForm(s, re, im);
            }),
            Ending::IllegalCharacter);

  // A 10 MB line: digits wrap for an integer, overflow to infinity for a real; blanks alone wait
  // for the next line.
  constexpr std::size_t kLongLine = 10'000'000;
  const std::string digits(kLongLine, '9');
  std::int32_t integer = 0;
  float real = 0.0f;
  EXPECT_EQ(runRead([&] {
              LinesSource s({digits});
              textio::readFreeForm(s, integer);
            }),
            Ending::Value);
  EXPECT_EQ(integer, -1);  // 10^n - 1 = -1 modulo 2^32 for every n >= 32
  EXPECT_EQ(runRead([&] {
              LinesSource s({digits});
              textio::readFreeForm(s, real);
            }),
            Ending::Value);
  EXPECT_EQ(real, kPlusInfinity);
  // The digit 1 stands at decimal place 10,000,001, far below the smallest binary32 value, so the
  // result is zero. The comparison by bits also demands a positive zero.
  EXPECT_EQ(runRead([&] {
              LinesSource s({"0." + std::string(kLongLine, '0') + "1"});
              textio::readFreeForm(s, real);
            }),
            Ending::Value);
  EXPECT_EQ(bitsOf(real), 0u);
  EXPECT_EQ(runRead([&] {
              LinesSource s({std::string(kLongLine, ' ')});
              textio::readFreeForm(s, real);
            }),
            Ending::EndOfFile);

  // Random bytes, read as every kind of variable.
  std::mt19937 random(20240611);
  // The distribution draws int because the standard does not allow it for character types; the
  // cast below turns each number into a byte. The fixed seed repeats the same inputs from run to
  // run with the same library.
  std::uniform_int_distribution<int> byte(0, 255);
  // Length 0 is included, so empty lines occur among the random ones.
  std::uniform_int_distribution<int> length(0, 40);
  constexpr int kRandomInputs = 300;
  for (int n = 0; n < kRandomInputs; ++n) {
    Lines lines(3);
    for (std::string& line : lines) {
      line.resize(static_cast<std::size_t>(length(random)));
      for (char& c : line)
        c = static_cast<char>(byte(random));
    }
    // The ending is ignored, since random bytes may lead to any of the three. The checks inside
    // runRead still apply: a wrong status, an unknown report, or output after a normal return
    // fails the test. Each of the three reads gets its own source and so starts at the first line.
    runRead([&] {
      LinesSource s(lines);
      std::int32_t v = 0;
      textio::readFreeForm(s, v);
    });
    runRead([&] {
      LinesSource s(lines);
      float v = 0.0f;
      textio::readFreeForm(s, v);
    });
    runRead([&] {
      LinesSource s(lines);
      float re = 0.0f;
      float im = 0.0f;
      textio::readFreeForm(s, re, im);
    });
  }
}

}  // namespace
