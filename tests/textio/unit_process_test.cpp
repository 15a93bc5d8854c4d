// File faults met by a real process: unit_probe opens the two report files as the scattering
// program does and then writes what its standard input tells it to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "support/test_support.hpp"
#include "unit_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::RunOptions;
using testing_support::runProgram;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::writeFile;
using unit_testing::runtimeReport;
using unit_testing::systemReport;

constexpr int kShellRuntimeErrorStatus = 255;  // -1 as a shell sees it
constexpr double kProbeTimeoutSeconds = 20;
const char* const kReportFile = "callvorel.out";
const char* const kAmplitudeFile = "callvorel.outS_j";

// runProgram's own codes for a child that could not be set up.
constexpr int kCannotEnterDirectory = 121;
constexpr int kCannotChangeUser = 122;
constexpr int kCannotExecute = 123;

RunResult runProbe(const fs::path& directory, const std::string& input,
                   std::optional<std::pair<unsigned, unsigned>> user = std::nullopt,
                   const std::string& program = UNIT_PROBE_BINARY) {
  RunOptions options;
  options.directory = directory;
  options.input = input;
  options.user = user;
  options.timeoutSeconds = kProbeTimeoutSeconds;
  return runProgram(program, options);
}

// `count` records of the given length and letter, each with its line end.
std::string repeated(int count, std::size_t length, char letter) {
  std::string all;
  for (int i = 0; i < count; ++i)
    all += std::string(length, letter) + "\r\n";
  return all;
}

// ---------------------------------------------------------------------------------------------
// Old files, cut or kept

TEST(ProbeFiles, OldLongerFilesEndUpHoldingExactlyThisRun) {
  ScratchDir dir;
  writeFile(dir.path() / kReportFile, std::string(100000, 'o'));
  writeFile(dir.path() / kAmplitudeFile, std::string(100000, 'o'));
  // 300 records of 100 bytes to unit 7: three full blocks and part of a fourth.
  RunResult run = runProbe(
      dir.path(), "repeat 300 7 " + std::string(98, 'r') + "\n8 amplitudes\n8 \n* console\nstop\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "console\r\n");
  EXPECT_EQ(readFile(dir.path() / kReportFile), repeated(300, 98, 'r'));
  EXPECT_EQ(readFile(dir.path() / kAmplitudeFile), "amplitudes\r\n\r\n");
}

TEST(ProbeFiles, FileThatReceivesNoRecordKeepsItsContentsByteForByte) {
  ScratchDir dir;
  const std::string oldAmplitudes =
      std::string("\0\r\n\xff old amplitudes", 19) + std::string(9000, 'a');
  writeFile(dir.path() / kAmplitudeFile, oldAmplitudes);
  RunResult run = runProbe(dir.path(), "7 report\nlimit NANG limit\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "NANG limit\r\n");
  EXPECT_EQ(readFile(dir.path() / kReportFile), "report\r\n");
  EXPECT_EQ(readFile(dir.path() / kAmplitudeFile), oldAmplitudes);
}

TEST(ProbeFiles, EndOfInputWritesOutTheFilesBeforeTheReport) {
  ScratchDir dir;
  RunResult run = runProbe(dir.path(), "7 report\n8 amplitudes\n* lost without line feed");
  EXPECT_EQ(run.status, kShellRuntimeErrorStatus);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, runtimeReport("Attempt to read past end of file", "READ(UNIT=*"));
  EXPECT_EQ(readFile(dir.path() / kReportFile), "report\r\n");
  EXPECT_EQ(readFile(dir.path() / kAmplitudeFile), "amplitudes\r\n");
}

// ---------------------------------------------------------------------------------------------
// Files that are not ordinary

TEST(ProbeFiles, ReportFileOnFullDeviceEndsAtItsFirstRecord) {
  ScratchDir dir;
  fs::create_symlink("/dev/full", dir.path() / kReportFile);
  RunResult run = runProbe(dir.path(), "* before\n7 report\n* after\nstop\n");
  EXPECT_EQ(run.status, kShellRuntimeErrorStatus);
  EXPECT_EQ(run.out, "before\r\n");
  EXPECT_EQ(run.err, systemReport("No space left on device", "WRITE(UNIT=7"));
}

// Opening a pipe that nobody writes to must not wait; its records go into the pipe at once.
TEST(ProbeFiles, PipeAsReportFileDoesNotHangAndTakesRecordsAtOnce) {
  ScratchDir dir;
  const fs::path fifo = dir.path() / kReportFile;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0) << std::strerror(errno);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunResult run = runProbe(dir.path(), "7 through the pipe\nstop\n");
  char buffer[256];
  ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "through the pipe\r\n");
}

// ---------------------------------------------------------------------------------------------
// Opens the system refuses

// The scratch directory lies in a removed directory by the time the probe starts, so the report
// file cannot be created there.
TEST(ProbeFiles, OpenInRemovedDirectoryEndsBeforeAnythingElse) {
  ScratchDir dir;
  const fs::path gone = dir.path() / "gone";
  fs::create_directory(gone);
  const fs::path script = dir.path() / "start-in-removed-directory";
  writeFile(script, "#!/bin/sh\ncd '" + gone.string() + "' && rmdir '" + gone.string() +
                        "' && exec '" UNIT_PROBE_BINARY "'\n");
  fs::permissions(script, fs::perms::owner_all);
  RunResult run = runProbe(dir.path(), "* hello\nstop\n", std::nullopt, script.string());
  EXPECT_EQ(run.status, kShellRuntimeErrorStatus);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, systemReport("No such file or directory", "OPEN(UNIT=7"));
}

// Root may write whatever the permission bits say, so these cases run as the user nobody.
class AsNobodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the probe as the user nobody";
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr) GTEST_SKIP() << "there is no user nobody";
    nobody =
        std::make_pair(static_cast<unsigned>(entry->pw_uid), static_cast<unsigned>(entry->pw_gid));
    fs::permissions(dir.path(), fs::perms::all);
  }

  RunResult run(const std::string& input) {
    RunResult result = runProbe(dir.path(), input, nobody);
    if (result.status == kCannotEnterDirectory || result.status == kCannotChangeUser ||
        result.status == kCannotExecute) {
      skipReason = "the user nobody cannot reach the scratch directory or the probe (status " +
                   std::to_string(result.status) + ")";
    }
    return result;
  }

  ScratchDir dir;
  std::optional<std::pair<unsigned, unsigned>> nobody;
  std::string skipReason;
};

TEST_F(AsNobodyTest, ReadOnlyReportFileEndsTheProgramAtItsFirstRecord) {
  const std::string old = "old report\r\n";
  writeFile(dir.path() / kReportFile, old);
  fs::permissions(dir.path() / kReportFile,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult result = run("* dialogue goes on\n7 report\n* after\nstop\n");
  if (!skipReason.empty()) GTEST_SKIP() << skipReason;
  EXPECT_EQ(result.status, kShellRuntimeErrorStatus);
  EXPECT_EQ(result.out, "dialogue goes on\r\n");
  EXPECT_EQ(result.err, runtimeReport("File not open for write", "WRITE(UNIT=7"));
  EXPECT_EQ(readFile(dir.path() / kReportFile), old);
}

TEST_F(AsNobodyTest, UnwritableDirectoryEndsTheProgramAtTheOpen) {
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  RunResult result = run("* hello\nstop\n");
  if (!skipReason.empty()) GTEST_SKIP() << skipReason;
  EXPECT_EQ(result.status, kShellRuntimeErrorStatus);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, systemReport("Permission denied", "OPEN(UNIT=7"));
  EXPECT_FALSE(fs::exists(dir.path() / kReportFile));
}

// ---------------------------------------------------------------------------------------------
// A disc that fills up

// A 64 KiB memory file system mounted on the scratch directory for the test's lifetime, in a
// mount namespace of the test's own where one can be had.
class SmallDiscTest : public ::testing::Test {
 protected:
  static constexpr const char* kSize = "size=64k";

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    if (::unshare(CLONE_NEWNS) == 0) {
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }
    if (::mount("callvorel-test", dir.path().c_str(), "tmpfs", 0, kSize) != 0) {
      GTEST_SKIP() << "cannot mount a small file system: " << std::strerror(errno);
    }
    mounted = true;
  }

  void TearDown() override {
    if (mounted) ::umount2(dir.path().c_str(), MNT_DETACH);
  }

  ScratchDir dir;
  bool mounted = false;
};

TEST_F(SmallDiscTest, DiscFullDuringTheRunEndsWithSystemError) {
  // 1000 records of 100 bytes do not fit on 64 KiB; a block write is refused during the run.
  RunResult run =
      runProbe(dir.path(), "repeat 1000 7 " + std::string(98, 'r') + "\n* after\nstop\n");
  EXPECT_EQ(run.status, kShellRuntimeErrorStatus);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, systemReport("No space left on device", "WRITE(UNIT=7"));
}

TEST_F(SmallDiscTest, DiscFullAtTheStopEndsWithSystemError) {
  // Fill the disc first; the probe's few records are pending until the stop writes them out.
  writeFile(dir.path() / "filler", std::string(64 * 1024, 'f'));
  struct statvfs disc {};
  ASSERT_EQ(::statvfs(dir.path().c_str(), &disc), 0);
  ASSERT_EQ(disc.f_bavail, 0u) << "the filler did not fill the disc";
  RunResult run = runProbe(dir.path(), "7 report\n8 amplitudes\nstop\n");
  EXPECT_EQ(run.status, kShellRuntimeErrorStatus);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, systemReport("No space left on device", "WRITE(UNIT=7"));
}

}  // namespace
