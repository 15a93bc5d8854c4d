// Every reference session, run for real in an empty directory and compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "session.hpp"

namespace fs = std::filesystem;
using testing_support::readFile;

namespace e2e {
namespace {

std::vector<std::string> sessionNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(testing_support::testDataPath() / "golden"))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting keeps the order of the test parameters the
  // same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenSession : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenSession, MatchesEveryByte) {
  const fs::path source = testing_support::testDataPath() / "golden" / GetParam();
  testing_support::ScratchDir dir;
  // A session may bring files that must already lie in the directory when the program starts.
  if (fs::exists(source / "before")) {
    for (const auto& file : fs::directory_iterator(source / "before")) {
      const fs::path target = dir.path() / file.path().filename();
      fs::copy_file(file.path(), target);
      // copy_file also copies the permission bits, so a read-only reference file would otherwise
      // give a target the program cannot write.
      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  Expected want;
  want.out = readFile(source / "stdout");
  want.err = readFile(source / "stderr");
  want.report = readFile(source / "callvorel.out");
  want.amplitudes = readFile(source / "callvorel.outS_j");
  // stoi stops at a line end after the number, but throws on an empty file.
  want.status = std::stoi(readFile(source / "status"));
  expectOutcome(GetParam(), want, runSession(dir.path(), readFile(source / "input")));
}

INSTANTIATE_TEST_SUITE_P(Reference, GoldenSession, ::testing::ValuesIn(sessionNames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           // Test names take only letters, digits and underscores: "one-case-x5"
                           // becomes "one_case_x5". Directories differing only in punctuation
                           // would clash.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(GoldenSessions, AllAreThere) {
  // Tests come from the directories found, so a lost session would otherwise just drop its test.
  EXPECT_GE(sessionNames().size(), 12u);
}

}  // namespace
}  // namespace e2e
