// File faults met by the real program: each test makes its fault for real and checks that it was
// met, or says why it cannot be made here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dialogue_records.hpp"
#include "session.hpp"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr unsigned kNobody = 65534;  // uid and gid of the unprivileged user

const std::string kInput = "1.0\n0\n(1.5,0.0)\n0\n(0,0)\n";

// Runs as nobody, since permission bits do not stop root.
testing_support::RunResult runAsNobody(const fs::path& dir, const std::string& input) {
  testing_support::RunOptions options;
  options.directory = dir;
  options.input = input;
  options.user = std::make_pair(kNobody, kNobody);
  return testing_support::runProgram(testing_support::programPath(), options);
}

// Whether nobody can run the program at all here (the build tree must be reachable for it).
bool nobodyCanRun(std::string& why) {
  if (::geteuid() != 0) {
    why = "not running as root, so the tests cannot switch to the unprivileged user";
    return false;
  }
  testing_support::ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  const testing_support::RunResult r = runAsNobody(dir.path(), "1.0\n0\n(0,0)\n");
  if (r.status != 0) {
    why = "the unprivileged user cannot run the built program here (status " +
          std::to_string(r.status) + ")";
    return false;
  }
  return true;
}

TEST(FileFaults, ReadOnlyReportFileStopsAtItsFirstRecord) {
  std::string why;
  if (!nobodyCanRun(why)) GTEST_SKIP() << why;
  testing_support::ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  testing_support::writeFile(dir.path() / "callvorel.out", "old report\r\n");
  fs::permissions(dir.path() / "callvorel.out",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const testing_support::RunResult r = runAsNobody(dir.path(), kInput);
  EXPECT_EQ(r.status, 255);
  // The index record reaches the console before unit 7 refuses it.
  EXPECT_EQ(r.out, kMedium + kMode + kIndex + kIndexRecord);
  EXPECT_EQ(r.err, "? Run-time error:\r\n? File not open for write\r\n? WRITE(UNIT=7,...\n");
  EXPECT_EQ(testing_support::readFile(dir.path() / "callvorel.out"), "old report\r\n");
}

TEST(FileFaults, UnwritableDirectoryStopsAtTheOpen) {
  std::string why;
  if (!nobodyCanRun(why)) GTEST_SKIP() << why;
  testing_support::ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const testing_support::RunResult r = runAsNobody(dir.path(), kInput);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");  // before any prompt
  EXPECT_EQ(r.err, "? System Error:\r\n? Permission denied\r\n? OPEN(UNIT=7,...\n");
  EXPECT_FALSE(fs::exists(dir.path() / "callvorel.out"));
}

TEST(FileFaults, FullDeviceRefusesTheFirstWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  testing_support::ScratchDir dir;
  fs::create_symlink("/dev/full", dir.path() / "callvorel.out");
  // Not through runSession: reading /dev/full back would never end.
  testing_support::RunOptions options;
  options.directory = dir.path();
  options.input = kInput;
  const testing_support::RunResult r =
      testing_support::runProgram(testing_support::programPath(), options);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kMedium + kMode + kIndex + kIndexRecord);
  EXPECT_EQ(r.err, "? System Error:\r\n? No space left on device\r\n? WRITE(UNIT=7,...\n");
}

}  // namespace
}  // namespace e2e
