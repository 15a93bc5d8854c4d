// Records of the units in one process: standard input split into records, console records
// written at once, and the block buffer and cut of the report files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "textio/unit.hpp"
#include "unit_test_support.hpp"

namespace {

using namespace std::string_literals;
using testing_support::CapturedFd;
using testing_support::CatchProgramEnd;
using testing_support::FakeStdin;
using testing_support::readFile;
using testing_support::ScratchDir;
using testing_support::writeFile;
using textio::kDefaultUnit;
using textio::kErrorUnit;
using unit_testing::endStatus;
using unit_testing::RedirectFd;
using unit_testing::runtimeReport;
using unit_testing::systemReport;

// Status that both kinds of failure in these tests hand to the exit hook, the run-time error
// report and the system error report alike. endStatus yields 1000 when the body returns normally,
// so a call that wrongly succeeds can't pass for an error end.
constexpr int kRuntimeErrorStatus = -1;
const std::string kEndOfFileReport =
    runtimeReport("Attempt to read past end of file", "READ(UNIT=*");

// ---------------------------------------------------------------------------------------------
// Standard input

struct InputCase {
  const char* name;
  // Held as std::string with an explicit length, since the NulBytesKept case has NUL bytes in the
  // middle; a plain C string would stop at the first one.
  std::string input;
  std::vector<std::string> records;  // then the end of input

  // GoogleTest finds this by argument-dependent lookup and shows the case name in its messages
  // instead of a dump of the object's bytes.
  friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
};

class InputRecordsTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputRecordsTest, SplitsAndCleansRecordsThenReportsEndOfFile) {
  const InputCase& c = GetParam();
  CatchProgramEnd catchEnd;
  FakeStdin in(c.input);
  std::vector<std::string> got;
  int status = 0;
  std::string err;
  {
    CapturedFd capturedErr(2);
    // Reads exactly as many records as the case expects. One record too few ends the program
    // inside this loop and throws out of the test; one too many lets the next read return, which
    // endStatus reports as a failure.
    for (std::size_t i = 0; i < c.records.size(); ++i)
      got.push_back(textio::readRecord(kDefaultUnit));
    status = endStatus([] { textio::readRecord(kDefaultUnit); });
    err = capturedErr.text();
  }
  EXPECT_EQ(got, c.records);
  EXPECT_EQ(status, kRuntimeErrorStatus);
  EXPECT_EQ(err, kEndOfFileReport);
}

// Tab stops count the characters kept so far: in "abc\tx" the tab stands at column 3 and gives
// five blanks, while "abcdefgh\tx" is already at a stop and gets eight. In "a\r\tb" the CR is
// dropped before columns are counted, so the tab is at column 1 and gives seven blanks.
INSTANTIATE_TEST_SUITE_P(
    Input, InputRecordsTest,
    ::testing::Values(InputCase{"LineFeedEnds", "abc\ndef\n", {"abc", "def"}},
                      InputCase{"CarriageReturnLineFeedEnds", "abc\r\ndef\r\n", {"abc", "def"}},
                      InputCase{"CarriageReturnDroppedAnywhere", "a\rb\r\r\n\rc\r\n", {"ab", "c"}},
                      InputCase{"EmptyLines", "\n\r\n\n", {"", "", ""}},
                      InputCase{"TabsToNextMultipleOfEight",
                                "\tx\nabc\tx\nabcdefg\tx\nabcdefgh\tx\n\t\t.\na\r\tb\n",
                                {"        x", "abc     x", "abcdefg x", "abcdefgh        x",
                                 "                .", "a       b"}},
                      InputCase{"NulBytesKept", "a\0b\n\0\n"s, {"a\0b"s, "\0"s}},
                      InputCase{"LastLineWithoutLineFeedIsLost", "one\ntwo", {"one"}},
                      InputCase{"NothingAtAll", "", {}},
                      // The CR is the last byte of the first 256-byte piece, its LF the first of
                      // the next; the tab stands at column 255 and so expands to one blank.
                      InputCase{"PieceBoundaries",
                                std::string(255, 'a') + "\r\n" + std::string(255, 'b') + "\tc\n",
                                {std::string(255, 'a'), std::string(255, 'b') + " c"}}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(InputRecords, TenMegabyteLineAndMemoryGivenBackAfterIt) {
  CatchProgramEnd catchEnd;
  const std::string line(10 * 1024 * 1024, 'x');
  FakeStdin in(line + "\r\nnext\n");
  EXPECT_EQ(textio::readRecord(kDefaultUnit), line);
  // Bound as a reference, because the capacity checked below must be that of the returned string
  // itself; a copy would get its own small buffer and prove nothing.
  const std::string& next = textio::readRecord(kDefaultUnit);
  EXPECT_EQ(next, "next");
  // The bound is a tenth of the long line's length, so it leaves room for a modest reusable buffer
  // but not for one still sized for that line.
  EXPECT_LT(next.capacity(), 1024u * 1024u) << "the long line's buffer is still held";
}

TEST(InputRecords, RefusedReadIsASystemError) {
  CatchProgramEnd catchEnd;
  // A directory can be opened for reading, but read() on it fails with EISDIR, so the error arises
  // in the read and not in the setup. RedirectFd closes the descriptor passed to it.
  RedirectFd directory(0, ::open(".", O_RDONLY | O_DIRECTORY));
  CapturedFd capturedErr(2);
  int status = endStatus([] { textio::readRecord(kDefaultUnit); });
  std::string err = capturedErr.text();
  EXPECT_EQ(status, kRuntimeErrorStatus);
  EXPECT_EQ(err, systemReport("Is a directory", "READ(UNIT=*"));
}

// ---------------------------------------------------------------------------------------------
// Console output

TEST(ConsoleRecords, EveryRecordIsOutBeforeWriteRecordReturns) {
  CatchProgramEnd catchEnd;
  std::vector<std::string> outSeen, errSeen;
  {
    CapturedFd out(1);
    CapturedFd err(2);
    textio::writeRecord(kDefaultUnit, "prompt");
    // Taken straight after the write, with no flush or close between, so a record held back in a
    // buffer would be missing here. The text is cumulative: the second look at this stream shows
    // both records.
    outSeen.push_back(out.text());
    textio::writeRecord(kErrorUnit, "menu line");
    errSeen.push_back(err.text());
    textio::writeRecord(kDefaultUnit, "");
    outSeen.push_back(out.text());
    errSeen.push_back(err.text());
  }
  EXPECT_EQ(outSeen, (std::vector<std::string>{"prompt\r\n", "prompt\r\n\r\n"}));
  EXPECT_EQ(errSeen, (std::vector<std::string>{"menu line\r\n", "menu line\r\n"}));
}

// A packet socket keeps the boundaries of the write calls, so each piece can be seen.
TEST(ConsoleRecords, LongRecordGoesOutInPiecesOfAtMost256Bytes) {
  CatchProgramEnd catchEnd;
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets), 0);
  std::vector<std::size_t> pieces;
  std::string received;
  {
    // Takes over sockets[0] and restores descriptor 1 at the end of the block. That closes the
    // sending end, while the packets already queued stay readable from sockets[1].
    RedirectFd out(1, sockets[0]);
    textio::writeRecord(kDefaultUnit, std::string(600, 'p'));
    textio::writeRecord(kDefaultUnit, std::string(254, 'q'));
  }
  // Larger than any record sent here, line end included. A packet socket drops what doesn't fit
  // the receiving buffer, so a smaller one could hide an oversized write.
  char buffer[4096];
  ssize_t got;
  while ((got = ::recv(sockets[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
    pieces.push_back(static_cast<std::size_t>(got));
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(sockets[1]);
  // 600 characters and the line end make 602 bytes: 256 + 256 + 90. The second record is 254 + 2 =
  // 256 bytes, exactly one piece, with no empty piece after it and nothing joined to the 90 bytes
  // before it.
  EXPECT_EQ(pieces, (std::vector<std::size_t>{256, 256, 90, 256}));
  EXPECT_EQ(received, std::string(600, 'p') + "\r\n" + std::string(254, 'q') + "\r\n");
}

struct RefusedStreamCase {
  const char* name;
  // Descriptor to be replaced by the refusing target; it must be the one that `unit` writes to, or
  // the write would succeed.
  int fd;
  bool closedPipe;  // otherwise /dev/full
  textio::Unit unit;
  std::string report;  // what standard error shows (nothing when it is the refused stream)

  friend void PrintTo(const RefusedStreamCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedStreamTest : public ::testing::TestWithParam<RefusedStreamCase> {};

// A pipe whose reader has gone must be reported, not kill the process with SIGPIPE.
TEST_P(RefusedStreamTest, EndsWithSystemErrorNamingTheUnit) {
  const RefusedStreamCase& c = GetParam();
  CatchProgramEnd catchEnd;
  int target = -1;
  if (c.closedPipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // With the reading end closed, a write to this end fails with EPIPE and raises SIGPIPE unless
    // the writer prevents the signal.
    target = ends[1];
  } else {
    target = ::open("/dev/full", O_WRONLY);
  }
  // The signal's default action is in force, as in a freshly started program.
  struct sigaction defaultAction {
  }, saved{};
  defaultAction.sa_handler = SIG_DFL;
  ::sigemptyset(&defaultAction.sa_mask);
  ::sigaction(SIGPIPE, &defaultAction, &saved);
  int status = 0;
  std::string err;
  {
    CapturedFd capturedErr(2);
    // Must come after the capture: when c.fd is 2 it replaces the captured stream with the
    // refusing one. Destruction in reverse order first puts the capture back, then the real
    // standard error.
    RedirectFd refused(c.fd, target);
    status = endStatus([&] { textio::writeRecord(c.unit, "record"); });
    // When standard error is itself the refused stream, the report has nowhere to go, so `err`
    // stays empty and the status alone shows how the program ended.
    if (c.fd != 2) err = capturedErr.text();
  }
  ::sigaction(SIGPIPE, &saved, nullptr);
  EXPECT_EQ(status, kRuntimeErrorStatus);
  EXPECT_EQ(err, c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RefusedStreamTest,
    ::testing::Values(RefusedStreamCase{"StandardOutputFull", 1, false, kDefaultUnit,
                                        systemReport("No space left on device", "WRITE(UNIT=*")},
                      RefusedStreamCase{"StandardOutputClosedPipe", 1, true, kDefaultUnit,
                                        systemReport("Broken pipe", "WRITE(UNIT=*")},
                      RefusedStreamCase{"StandardErrorClosedPipe", 2, true, kErrorUnit, ""}),
    [](const ::testing::TestParamInfo<RefusedStreamCase>& info) {
      return std::string(info.param.name);
    });

TEST(ConsoleRecords, UnitWithoutConnectionCannotBeWritten) {
  CatchProgramEnd catchEnd;
  CapturedFd capturedErr(2);
  // No test step opens unit 5, so the write is refused before any output. The report gives the
  // unit's number, where the default unit shows as an asterisk.
  int status = endStatus([] { textio::writeRecord(5, "lost"); });
  std::string err = capturedErr.text();
  EXPECT_EQ(status, kRuntimeErrorStatus);
  EXPECT_EQ(err, runtimeReport("File not open for write", "WRITE(UNIT=5"));
}

// ---------------------------------------------------------------------------------------------
// Report files

class FileUnitsTest : public ::testing::Test {
 protected:
  // As a fixture member it lives through the whole test body, which endStatus requires; tests on
  // this fixture need no catcher of their own.
  CatchProgramEnd catchEnd;
  ScratchDir dir{true};

  // `count` records of 98 characters, 100 bytes each with the line end; record i is filled
  // with the letter 'a' + i % 26.
  static std::string records(int count) {
    std::string all;
    for (int i = 0; i < count; ++i)
      all += std::string(98, static_cast<char>('a' + i % 26)) + "\r\n";
    return all;
  }
  // Writes records from..to-1. The letter depends on the record's index and not on the call, so
  // writing 0..81 and then 81..82 gives the same bytes as records(82).
  static void writeRecords(textio::Unit unit, int from, int to) {
    for (int i = from; i < to; ++i)
      textio::writeRecord(unit, std::string(98, static_cast<char>('a' + i % 26)));
  }
};

TEST_F(FileUnitsTest, MissingFilesAreCreatedEmptyWithTrimmedNamesAndUmaskedMode) {
  // The mask is process-wide, so it is fixed here to make the result predictable and restored
  // right after the opens. A creation mode of 0666 under mask 022 gives the 0644 expected below.
  mode_t savedMask = ::umask(022);
  textio::openUnit(7, "  callvorel.out   ", "UNKNOWN");
  textio::openUnit(8, "callvorel.outS_j", "UNKNOWN");
  ::umask(savedMask);
  EXPECT_FALSE(textio::closeAllUnits().failed);
  for (const char* name : {"callvorel.out", "callvorel.outS_j"}) {
    struct stat status {};
    // Fatal on failure, because the checks after it would otherwise look at a zeroed structure.
    ASSERT_EQ(::stat(name, &status), 0) << name;
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_size, 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << name;
  }
}

TEST_F(FileUnitsTest, FileWithoutRecordsKeepsItsOldContentsByteForByte) {
  const std::string oldReport = "old report\r\nwith \0 and \xff bytes\n"s;
  const std::string oldAmplitudes(30000, 'z');
  writeFile("callvorel.out", oldReport);
  writeFile("callvorel.outS_j", oldAmplitudes);
  textio::openUnit(7, "callvorel.out", "UNKNOWN");
  textio::openUnit(8, "callvorel.outS_j", "UNKNOWN");
  // These 12 bytes, line end included, are less than a block and wait in memory until
  // closeAllUnits, which writes them and cuts the 30000 old bytes away. Unit 7 gets no record, so
  // its file must be neither written nor cut.
  textio::writeRecord(8, "amplitudes");
  EXPECT_FALSE(textio::closeAllUnits().failed);
  EXPECT_EQ(readFile("callvorel.out"), oldReport);
  EXPECT_EQ(readFile("callvorel.outS_j"), "amplitudes\r\n");
}

// Output reaches the disc a whole block at a time; the first block written cuts the old, longer
// file just after it.
TEST_F(FileUnitsTest, FirstFullBlockIsWrittenAndCutsTheOldFile) {
  const std::string old(20000, 'o');
  writeFile("callvorel.out", old);
  textio::openUnit(7, "callvorel.out", "UNKNOWN");
  writeRecords(7, 0, 81);  // 8100 bytes: less than a block
  EXPECT_EQ(readFile("callvorel.out"), old);
  writeRecords(7, 81, 82);  // 8200 bytes: the first block is full
  EXPECT_EQ(readFile("callvorel.out"), records(82).substr(0, textio::kFileBlockSize));
  writeRecords(7, 82, 250);
  // 250 records make 25000 bytes. The steps above put the block size between 8101 and 8200 bytes,
  // so three blocks are on disc and at least 400 bytes remain for the close.
  EXPECT_EQ(readFile("callvorel.out").size(), 3 * textio::kFileBlockSize);
  EXPECT_FALSE(textio::closeAllUnits().failed);
  EXPECT_EQ(readFile("callvorel.out"), records(250));
}

TEST_F(FileUnitsTest, RecordLongerThanABlockFillsSeveralBlocks) {
  const std::string record(20000, 'r');
  textio::openUnit(7, "callvorel.out", "UNKNOWN");
  textio::writeRecord(7, record);
  // The record and its line end are 20002 bytes: two whole blocks go out during the call, and the
  // rest, including the line end, waits for the close.
  EXPECT_EQ(readFile("callvorel.out"), std::string(2 * textio::kFileBlockSize, 'r'));
  EXPECT_FALSE(textio::closeAllUnits().failed);
  EXPECT_EQ(readFile("callvorel.out"), record + "\r\n");
}

TEST_F(FileUnitsTest, ResetForgetsPendingOutputWithoutWritingIt) {
  writeFile("callvorel.out", "old\r\n");
  textio::openUnit(7, "callvorel.out", "UNKNOWN");
  textio::writeRecord(7, "pending");
  textio::resetUnits();
  EXPECT_EQ(readFile("callvorel.out"), "old\r\n");
  // The close after the reset shows that the pending record is really gone and not just delayed;
  // the file is checked both before and after it.
  EXPECT_FALSE(textio::closeAllUnits().failed);
  EXPECT_EQ(readFile("callvorel.out"), "old\r\n");
}

// With standard input closed at the start, the report file must not take its place.
TEST_F(FileUnitsTest, FileOpenedWhileStandardInputIsClosedDoesNotBecomeIt) {
  writeFile("callvorel.out", "7 old contents\n");
  int savedInput = ::dup(0);
  ::close(0);
  // An open takes the lowest free descriptor, which is now 0. If the file stayed there, the read
  // below would return its first line instead of failing with EBADF.
  textio::openUnit(7, "callvorel.out", "UNKNOWN");
  int status = 0;
  std::string err;
  {
    CapturedFd capturedErr(2);
    status = endStatus([] { textio::readRecord(kDefaultUnit); });
    err = capturedErr.text();
  }
  ::dup2(savedInput, 0);
  ::close(savedInput);
  EXPECT_EQ(status, kRuntimeErrorStatus);
  EXPECT_EQ(err, systemReport("Bad file descriptor", "READ(UNIT=*"));
}

struct OpenFailureCase {
  const char* name;
  const char* fileName;
  std::string report;

  friend void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }
};

// Adds the parameter through WithParamInterface, because FileUnitsTest already derives from
// ::testing::Test and TestWithParam would bring in that base a second time.
class OpenFailureTest : public FileUnitsTest,
                        public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailureTest, EndsTheProgramAtTheOpen) {
  const OpenFailureCase& c = GetParam();
  CapturedFd capturedErr(2);
  int status = endStatus([&] { textio::openUnit(7, c.fileName, "UNKNOWN"); });
  std::string err = capturedErr.text();
  EXPECT_EQ(status, kRuntimeErrorStatus);
  EXPECT_EQ(err, c.report);
}

// A name of blanks is treated like an empty one, which agrees with the trimming of names; both
// give a run-time error. The missing directory is refused by the operating system and so gives a
// system error.
INSTANTIATE_TEST_SUITE_P(
    Open, OpenFailureTest,
    ::testing::Values(OpenFailureCase{"EmptyName", "",
                                      runtimeReport("Bad file specification", "OPEN(UNIT=7")},
                      OpenFailureCase{"BlankName", "    ",
                                      runtimeReport("Bad file specification", "OPEN(UNIT=7")},
                      OpenFailureCase{"MissingDirectory", "no-such-directory/callvorel.out",
                                      systemReport("No such file or directory", "OPEN(UNIT=7")}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) {
      return std::string(info.param.name);
    });

// A directory exists but cannot be opened for writing, even by root: the open falls back to
// reading only, and the first record for the unit is refused.
TEST_F(FileUnitsTest, ReadOnlyConnectionRefusesItsFirstRecord) {
  std::filesystem::create_directory("callvorel.out");
  // Called outside endStatus because this open must return: an end of the program here would
  // escape as an exception and fail the test.
  textio::openUnit(7, "callvorel.out", "UNKNOWN");
  CapturedFd capturedErr(2);
  int status = endStatus([] { textio::writeRecord(7, "index record"); });
  std::string err = capturedErr.text();
  EXPECT_EQ(status, kRuntimeErrorStatus);
  EXPECT_EQ(err, runtimeReport("File not open for write", "WRITE(UNIT=7"));
}

TEST_F(FileUnitsTest, RefusedBlockWriteDuringTheRunIsASystemError) {
  textio::openUnit(7, "callvorel.out", "UNKNOWN");
  int status = 0;
  std::string err;
  {
    unit_testing::FileSizeLimit limit(4096);
    CapturedFd capturedErr(2);
    // Record 82 brings the output to 8200 bytes and so fills the first block; that write meets the
    // 4096-byte limit.
    status = endStatus([] { writeRecords(7, 0, 82); });
    err = capturedErr.text();
  }
  EXPECT_EQ(status, kRuntimeErrorStatus);
  EXPECT_EQ(err, systemReport("File too large", "WRITE(UNIT=7"));
  // The system writes up to the limit and refuses the remainder, so the first 4096 bytes stay in
  // the file. 41 records are 4100 bytes, just enough to cut the expected text from.
  EXPECT_EQ(readFile("callvorel.out"), records(41).substr(0, 4096));
}

}  // namespace
