// The two ways the program ends: stops with their texts and statuses, and the run-time error
// report with its three lines; both first bring the report files up to date.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "support/test_support.hpp"
#include "textio/termination.hpp"
#include "textio/unit.hpp"
#include "unit_test_support.hpp"

namespace {

using testing_support::CapturedFd;
using testing_support::CatchProgramEnd;
using testing_support::readFile;
using testing_support::ScratchDir;
using testing_support::writeFile;
using textio::Condition;
using textio::kDefaultUnit;
using textio::Operation;
using textio::StopKind;
using unit_testing::endStatus;
using unit_testing::runtimeReport;
using unit_testing::systemReport;

// What one ending showed on the two console streams.
struct Ending {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs `body`, which must end the program, with descriptors 1 and 2 captured. The caller must
// already hold a CatchProgramEnd: without the hook the ending would take the whole test process
// with it. Both texts are copied into the result while the captures still exist, after endStatus
// has run the body to its end.
template <typename Body>
Ending captureEnding(Body&& body) {
  Ending ending;
  CapturedFd out(1);
  CapturedFd err(2);
  ending.status = endStatus(std::forward<Body>(body));
  ending.out = out.text();
  ending.err = err.text();
  return ending;
}

// ---------------------------------------------------------------------------------------------
// Stops

struct StopCase {
  // Also becomes the last part of the test's name, so it must be unique in its suite and hold only
  // characters that GoogleTest accepts there.
  const char* name;
  std::string text;
  StopKind kind;
  // All that standard error must hold, line end included; empty for a silent stop.
  std::string err;
  int status;

  // GoogleTest finds this by argument-dependent lookup and shows a failing case by its name
  // instead of as raw bytes.
  friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, WritesTheTextToStandardErrorOnlyAndEndsWithItsStatus) {
  const StopCase& c = GetParam();
  CatchProgramEnd catchEnd;
  Ending ending = captureEnding([&] { textio::stopProgram(c.text, c.kind); });
  EXPECT_EQ(ending.status, c.status);
  EXPECT_EQ(ending.err, c.err);
  EXPECT_EQ(ending.out, "");
}

// The cases close in on the silent stop: a text is left out only when it is exactly one blank. "x"
// has the same length and is written, and two blanks are written as "  " with a line end. The
// status follows the kind and not the text: 0 for NormalEnd, 1 for LimitStop.
INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    ::testing::Values(StopCase{"SingleBlankIsSilent", " ", StopKind::NormalEnd, "", 0},
                      StopCase{"LimitInDialogue", "***Error: NANG &gt; MXNANG", StopKind::LimitStop,
                               "***Error: NANG &gt; MXNANG\r\n", 1},
                      StopCase{"LimitInScattering", "***Error: NANG &gt; MXNANG in vorel",
                               StopKind::LimitStop, "***Error: NANG &gt; MXNANG in vorel\r\n", 1},
                      StopCase{"SingleCharacterThatIsNoBlank", "x", StopKind::NormalEnd, "x\r\n",
                               0},
                      StopCase{"TwoBlanksAreText", "  ", StopKind::NormalEnd, "  \r\n", 0}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

class EndingWithFilesTest : public ::testing::Test {
 protected:
  // Declared before the directory and so destroyed after it: an ending stays caught for as long as
  // the directory exists.
  CatchProgramEnd catchEnd;
  // The tests reach their files by relative names, so they count on this directory being the
  // current one.
  ScratchDir dir{true};

  // Works with files that exist and with files that do not. A test that needs old contents must
  // write them before this call.
  void openBoth() {
    textio::openUnit(7, "callvorel.out", "UNKNOWN");
    textio::openUnit(8, "callvorel.outS_j", "UNKNOWN");
  }
};

// The old files are 10000 bytes long and the new contents only 8 and 12, so the exact comparisons
// fail if any old byte is left behind the new records.
TEST_F(EndingWithFilesTest, StopWritesOutAndCutsBothFiles) {
  writeFile("callvorel.out", std::string(10000, 'o'));
  writeFile("callvorel.outS_j", std::string(10000, 'o'));
  openBoth();
  textio::writeRecord(7, "report");
  textio::writeRecord(8, "amplitudes");
  Ending ending = captureEnding([] { textio::stopProgram(" ", StopKind::NormalEnd); });
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.err, "");
  EXPECT_EQ(readFile("callvorel.out"), "report\r\n");
  EXPECT_EQ(readFile("callvorel.outS_j"), "amplitudes\r\n");
}

// Unit 7 cannot take its pending bytes at the stop: the stop text comes first, then the report
// for the refused write; unit 8 is still written out.
TEST_F(EndingWithFilesTest, RefusedWriteAtTheStopEndsWithSystemError) {
  openBoth();
  // With its line end this record takes 5002 bytes, which are still pending when the stop begins.
  // The limit of 4000 lets the first 4000 through and refuses the rest.
  const std::string longRecord(5000, 'r');
  textio::writeRecord(7, longRecord);
  textio::writeRecord(8, "amplitudes");
  Ending ending;
  {
    // The limit is set only after the records are written and is lifted before the checks, so it
    // bears on the stop alone.
    unit_testing::FileSizeLimit limit(4000);
    ending = captureEnding([] { textio::stopProgram("stop text", StopKind::LimitStop); });
  }
  // The refused write replaces the status 1 that this LimitStop would otherwise give.
  EXPECT_EQ(ending.status, textio::kStatusRuntimeError);
  EXPECT_EQ(ending.err, "stop text\r\n" + systemReport("File too large", "WRITE(UNIT=7"));
  EXPECT_EQ(readFile("callvorel.out"), longRecord.substr(0, 4000));
  // These 12 bytes lie below the limit, so the failure on unit 7 must not keep unit 8 from being
  // written out.
  EXPECT_EQ(readFile("callvorel.outS_j"), "amplitudes\r\n");
}

// The report names the failure that ended the program, not the one met while closing.
TEST_F(EndingWithFilesTest, RefusedWriteWhileReportingIsNotReportedOnTop) {
  openBoth();
  textio::writeRecord(7, std::string(5000, 'r'));
  Ending ending;
  {
    unit_testing::FileSizeLimit limit(4000);
    ending = captureEnding(
        [] { textio::reportRuntimeError({Condition::EndOfFile}, Operation::Read, kDefaultUnit); });
  }
  EXPECT_EQ(ending.status, textio::kStatusRuntimeError);
  // The comparison is exact: a second report, for the refused write to unit 7, would make the text
  // longer and fail here.
  EXPECT_EQ(ending.err, runtimeReport("Attempt to read past end of file", "READ(UNIT=*"));
}

// The failure concerns the console, yet the records pending on units 7 and 8 must still reach
// their files. The reporting call itself has to write them out, as nothing else does so before the
// files are read.
TEST_F(EndingWithFilesTest, ReportWritesOutBothFilesFirst) {
  openBoth();
  textio::writeRecord(7, "kept report");
  textio::writeRecord(8, "kept amplitudes");
  Ending ending = captureEnding([] {
    textio::reportRuntimeError({Condition::IllegalCharacter}, Operation::Read, kDefaultUnit);
  });
  EXPECT_EQ(ending.status, textio::kStatusRuntimeError);
  EXPECT_EQ(readFile("callvorel.out"), "kept report\r\n");
  EXPECT_EQ(readFile("callvorel.outS_j"), "kept amplitudes\r\n");
}

// ---------------------------------------------------------------------------------------------
// Run-time error reports

struct ReportCase {
  const char* name;
  // The condition, followed by an errno value when the condition is SystemError. That value
  // decides the second line of the report: ENOSPC gives "No space left on device".
  textio::RuntimeError error;
  Operation operation;
  textio::Unit unit;
  // The cases spell the report out in full rather than build it with runtimeReport or
  // systemReport, so they pin each byte. The first two lines end in CR LF, the third in a line
  // feed alone.
  std::string err;

  friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }
};

class ReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTest, WritesThreeLinesToStandardErrorAndEndsWithMinusOne) {
  const ReportCase& c = GetParam();
  CatchProgramEnd catchEnd;
  Ending ending = captureEnding([&] { textio::reportRuntimeError(c.error, c.operation, c.unit); });
  // This is the status as the program passes it on, before the system cuts it to eight bits.
  EXPECT_EQ(ending.status, -1);
  EXPECT_EQ(ending.err, c.err);
  EXPECT_EQ(ending.out, "");
}

// The first line depends on the condition: "System Error:" for SystemError and "Run-time error:"
// for the others. The third shows the operation and the unit, where kDefaultUnit appears as an
// asterisk and other units as numbers. The most negative unit is formed as -2147483647 - 1, since
// 2147483648 does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportTest,
    ::testing::Values(
        ReportCase{"EndOfFile",
                   {Condition::EndOfFile},
                   Operation::Read,
                   kDefaultUnit,
                   "? Run-time error:\r\n? Attempt to read past end of file\r\n"
                   "? READ(UNIT=*,...\n"},
        ReportCase{"IllegalCharacter",
                   {Condition::IllegalCharacter},
                   Operation::Read,
                   kDefaultUnit,
                   "? Run-time error:\r\n? Illegal character in numeric input\r\n"
                   "? READ(UNIT=*,...\n"},
        ReportCase{"FileNotOpenForWrite",
                   {Condition::FileNotOpenForWrite},
                   Operation::Write,
                   7,
                   "? Run-time error:\r\n? File not open for write\r\n? WRITE(UNIT=7,...\n"},
        ReportCase{"BadFileSpecification",
                   {Condition::BadFileSpecification},
                   Operation::Open,
                   8,
                   "? Run-time error:\r\n? Bad file specification\r\n? OPEN(UNIT=8,...\n"},
        ReportCase{"BufferAllocation",
                   {Condition::BufferAllocation},
                   Operation::Write,
                   0,
                   "? Run-time error:\r\n? Buffer allocation failed\r\n? WRITE(UNIT=0,...\n"},
        ReportCase{"DiscFull",
                   {Condition::SystemError, ENOSPC},
                   Operation::Write,
                   7,
                   "? System Error:\r\n? No space left on device\r\n? WRITE(UNIT=7,...\n"},
        ReportCase{"PermissionDenied",
                   {Condition::SystemError, EACCES},
                   Operation::Open,
                   7,
                   "? System Error:\r\n? Permission denied\r\n? OPEN(UNIT=7,...\n"},
        // Unit numbers the program does not use are shown in decimal all the same.
        ReportCase{"MostNegativeUnit",
                   {Condition::FileNotOpenForWrite},
                   Operation::Write,
                   -2147483647 - 1,
                   "? Run-time error:\r\n? File not open for write\r\n"
                   "? WRITE(UNIT=-2147483648,...\n"},
        ReportCase{"LargeUnit",
                   {Condition::FileNotOpenForWrite},
                   Operation::Write,
                   1234567890,
                   "? Run-time error:\r\n? File not open for write\r\n"
                   "? WRITE(UNIT=1234567890,...\n"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Without a hook the process itself ends, with the status a shell sees.

TEST(ProcessExit, EndsTheProcessWithTheStatusOfEachEnding) {
  // Takes away any hook, so that the calls below really leave the process. EXPECT_EXIT runs each
  // of them in a child process, and the test itself goes on.
  textio::setExitHook(nullptr);
  // The empty pattern matches any output, so this line checks the status only; the StopTest case
  // SingleBlankIsSilent checks the silence.
  EXPECT_EXIT(textio::stopProgram(" ", StopKind::NormalEnd), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(textio::stopProgram("limit", StopKind::LimitStop), ::testing::ExitedWithCode(1),
              "limit");
  // A parent process sees only the low eight bits of an exit status, so -1 arrives as 255. The
  // pattern needs to match only a part of the report.
  EXPECT_EXIT(textio::reportRuntimeError({Condition::EndOfFile}, Operation::Read, kDefaultUnit),
              ::testing::ExitedWithCode(255), "Attempt to read past end of file");
}

}  // namespace
