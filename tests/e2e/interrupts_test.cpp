// Interrupts and hang-ups sent to the real program: at a prompt after finished cases, with and
// without longer files from an earlier run, and during the large case. The program writes out
// both files as a stop does and then ends by the same signal, and the files hold what the same
// session writes when its input ends at that point.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "dialogue_records.hpp"
#include "session.hpp"
#include "support/child_process.hpp"

namespace e2e {
namespace {

using testing_support::ChildProcess;
using testing_support::readFile;
using testing_support::ScratchDir;
using testing_support::writeFile;

const std::string kXPrompt = "  Enter x = 2*pi*a/lambda (0 to change refr. index)\r\n";
const std::string kOld(3 * 8192 + 100, 'o');  // longer than the run writes: must be cut

struct Interrupted {
  Outcome outcome;
  bool promptSeen = false;
};

// Runs `input` in `dir`, waits until `prompt` has been shown `count` times and sends `signal`;
// the input stays open, as at a console.
Interrupted interruptAt(const std::filesystem::path& dir, const std::string& input,
                        const std::string& prompt, std::size_t count, int signal) {
  ChildProcess child(testing_support::programPath(), dir);
  child.write(input);
  Interrupted got;
  got.promptSeen = child.waitForOutput(prompt, count);
  child.signal(signal);
  got.outcome.run = child.finish(/*keepInput=*/true);
  got.outcome.report = readFile(dir / "callvorel.out");
  got.outcome.amplitudes = readFile(dir / "callvorel.outS_j");
  return got;
}

std::string withoutTail(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size() || text.substr(text.size() - tail.size()) != tail) return "?";
  return text.substr(0, text.size() - tail.size());
}

struct SignalCase {
  int signal;
  const char* name;
};
const SignalCase kSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

TEST(Interrupts, AtAPromptTheFilesHoldWhatTheEndOfInputThereLeaves) {
  // One finished case (x = 1, three angles); the x question is asked again.
  const std::string input = "1.0\n0\n(1.5,0.01)\n1\n1.0\n2\n";
  for (const bool oldFiles : {false, true}) {
    ScratchDir endedDir;
    if (oldFiles) {
      writeFile(endedDir.path() / "callvorel.out", kOld);
      writeFile(endedDir.path() / "callvorel.outS_j", kOld);
    }
    const Outcome ended = runSession(endedDir.path(), input);
    ASSERT_EQ(ended.run.status, 255);
    for (const SignalCase& s : kSignals) {
      const std::string where = std::string(s.name) + (oldFiles ? ", old files" : "");
      ScratchDir dir;
      if (oldFiles) {
        writeFile(dir.path() / "callvorel.out", kOld);
        writeFile(dir.path() / "callvorel.outS_j", kOld);
      }
      const Interrupted got = interruptAt(dir.path(), input, kXPrompt, 2, s.signal);
      ASSERT_TRUE(got.promptSeen) << where;
      EXPECT_EQ(got.outcome.run.status, 128 + s.signal) << where;
      EXPECT_EQ(got.outcome.run.out, ended.run.out) << where;
      // Nothing is said: standard error holds the menu only.
      EXPECT_EQ(got.outcome.run.err, withoutTail(ended.run.err, kEndOfInput)) << where;
      EXPECT_EQ(got.outcome.report, ended.report) << where;
      EXPECT_EQ(got.outcome.amplitudes, ended.amplitudes) << where;
    }
  }
}

TEST(Interrupts, BeforeAnyRecordTheOldFilesAreKept) {
  ScratchDir dir;
  writeFile(dir.path() / "callvorel.out", kOld);
  writeFile(dir.path() / "callvorel.outS_j", kOld);
  const Interrupted got = interruptAt(dir.path(), "", kMedium, 1, SIGTERM);
  ASSERT_TRUE(got.promptSeen);
  EXPECT_EQ(got.outcome.run.status, 128 + SIGTERM);
  EXPECT_EQ(got.outcome.run.out, kMedium);
  EXPECT_EQ(got.outcome.run.err, "");
  EXPECT_EQ(got.outcome.report, kOld);
  EXPECT_EQ(got.outcome.amplitudes, kOld);
}

// The signal comes once the size record is on the console, while vorel works on the large case:
// it takes effect before the next group of records, the efficiency records, so the files hold the
// index and the size record, as the uninterrupted session wrote them, the size record in both
// files. The program runs the large case on its scalar path (the same bytes as every path, and
// its slowest: several tenths of a second even on a fast processor, against the moment the test
// takes to send the signal once it has read the record).
TEST(Interrupts, DuringTheLargeCaseTheFilesHoldTheRecordsBeforeIt) {
  const std::string input = "1.0\n0\n(1.5,0.01)\n1\n9.0E4\n1000\n";
  ScratchDir fullDir;
  const Outcome full = runSession(fullDir.path(), input);
  ASSERT_EQ(full.run.status, 255);
  const std::string index = full.report->substr(0, full.report->find("\r\n") + 2);
  const std::string size = full.amplitudes->substr(0, full.amplitudes->find("\r\n") + 2);
  ASSERT_EQ(full.report->substr(index.size(), size.size()), size);

  ScratchDir dir;
  writeFile(dir.path() / "callvorel.out", kOld);
  writeFile(dir.path() / "callvorel.outS_j", kOld);
  const testing_support::ScopedEnvironment slowest("CALLVOREL_ANGULAR", "scalar");
  const Interrupted got = interruptAt(dir.path(), input, size, 1, SIGINT);
  ASSERT_TRUE(got.promptSeen);
  EXPECT_EQ(got.outcome.run.status, 128 + SIGINT);
  EXPECT_EQ(got.outcome.run.out, kMedium + kMode + kIndex + index + kXPrompt + kNang + size);
  EXPECT_EQ(got.outcome.run.err, kMenu);
  EXPECT_EQ(got.outcome.report, index + size);
  EXPECT_EQ(got.outcome.amplitudes, size);
}

}  // namespace
}  // namespace e2e
