// Memory that runs out, met by the real program under a lowered address-space limit: after
// finished cases, an endless line, an imaginary part that never closes, and a limit that refuses
// the working storage of a case. Each ends with the run-time error report, and both files hold
// what the same session writes when its input simply ends at that point.
#include <gtest/gtest.h>

#include <string>

#include "dialogue_records.hpp"
#include "session.hpp"
#include "support/child_process.hpp"
#include "support/sanitizers.hpp"

namespace e2e {
namespace {

using testing_support::ChildProcess;
using testing_support::RunResult;
using testing_support::ScratchDir;

constexpr std::size_t kMiB = 1024 * 1024;
const std::string kXPrompt = "  Enter x = 2*pi*a/lambda (0 to change refr. index)\r\n";
// Two finished cases (x = 1 and x = 2, three angles each); the x question is then asked again.
const std::string kTwoCases = "1.0\n0\n(1.5,0.01)\n1\n1.0\n2\n2.0\n2\n";
const std::string kReadAllocation =
    "? Run-time error:\r\n? Buffer allocation failed\r\n? READ(UNIT=*,...\n";
const std::string kWriteAllocation =
    "? Run-time error:\r\n? Buffer allocation failed\r\n? WRITE(UNIT=*,...\n";

std::string withoutTail(const std::string& text, const std::string& tail) {
  EXPECT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  return text.substr(0, text.size() - tail.size());
}

// The first `count` records (each ending in CR LF) of a text.
std::string firstRecords(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < count; ++i)
    end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

struct Exhaustion {
  std::string name;
  std::string input;        // what the session types before the fault
  std::string prompt;       // the question at which the limit is lowered
  std::size_t promptCount;  // how many times it has been asked by then
  std::size_t headroom;     // address space left above what the program uses there
  std::string endless;      // then written again and again until the program stops reading
};

class MemoryExhaustion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing_support::kAddressSanitizer)
      GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any address-space limit";
  }

  // Runs the session, lowers the limit of the waiting program and sends what never ends.
  Outcome runExhausted(const Exhaustion& e, const std::string& after = {}) {
    ScratchDir dir;
    ChildProcess child(testing_support::programPath(), dir.path());
    EXPECT_TRUE(child.write(e.input));
    EXPECT_TRUE(child.waitForOutput(e.prompt, e.promptCount)) << e.name;
    const std::size_t used = child.addressSpaceInUse();
    EXPECT_GT(used, 0u) << e.name;
    EXPECT_TRUE(child.limitAddressSpace(used + e.headroom)) << e.name;
    if (!after.empty()) child.write(after);
    if (!e.endless.empty()) child.writeUntilRefused(e.endless);
    Outcome o;
    o.run = child.finish();
    o.report = testing_support::readFile(dir.path() / "callvorel.out");
    o.amplitudes = testing_support::readFile(dir.path() / "callvorel.outS_j");
    return o;
  }
};

TEST_F(MemoryExhaustion, EndlessInputEndsWithTheReportAndKeepsEveryFinishedCase) {
  const Exhaustion cases[] = {
      {"an endless line at the x question", kTwoCases, kXPrompt, 3, 16 * kMiB,
       std::string(64 * 1024, '7')},
      {"an imaginary part that never closes", kTwoCases + "0\n(1.5,\n", kIndex, 2, 16 * kMiB,
       std::string(32 * 1024, '1') + "\n"},
  };
  for (const Exhaustion& e : cases) {
    ScratchDir refDir;
    const Outcome ended = runSession(refDir.path(), e.input);
    ASSERT_EQ(ended.run.status, 255) << e.name;
    const Outcome got = runExhausted(e);
    EXPECT_EQ(got.run.status, 255) << e.name;
    EXPECT_EQ(got.run.out, ended.run.out) << e.name;
    EXPECT_EQ(withoutTail(got.run.err, kReadAllocation), withoutTail(ended.run.err, kEndOfInput))
        << e.name;
    EXPECT_EQ(got.report, ended.report) << e.name;
    EXPECT_EQ(got.amplitudes, ended.amplitudes) << e.name;
  }
}

// The working storage of a case (about 2.4 MB) cannot be had: the case has written its size
// record, and nothing after it.
TEST_F(MemoryExhaustion, WorkingStorageRefusedEndsTheCaseWithTheReport) {
  const Exhaustion e{"working storage", "1.0\n0\n(1.5,0.01)\n1\n1.0\n", kNang, 1, kMiB, ""};
  ScratchDir refDir;
  const Outcome full = runSession(refDir.path(), e.input + "2\n");
  ASSERT_EQ(full.run.status, 255);
  const Outcome got = runExhausted(e, "2\n");
  EXPECT_EQ(got.run.status, 255);
  const std::string indexRecord = " Complex refractive index= 1.500E+00 + 1.000E-02*i\r\n";
  const std::string sizeRecord = " radius= 1.0000E+00 lambda= 6.2832E+00 x= 1.0000E+00\r\n";
  EXPECT_EQ(got.run.out, kMedium + kMode + kIndex + indexRecord + kXPrompt + kNang + sizeRecord);
  EXPECT_EQ(got.run.err, kMenu + kWriteAllocation);
  EXPECT_EQ(got.report, firstRecords(*full.report, 2));
  EXPECT_EQ(*got.report, indexRecord + sizeRecord);
  EXPECT_EQ(got.amplitudes, firstRecords(*full.amplitudes, 1));
}

}  // namespace
}  // namespace e2e
