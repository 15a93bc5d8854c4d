// The end of input at every point of a dialogue, and input that is hostile in size or content.
//
// A session cut after any byte behaves like the session cut after its last complete line (a line
// without its line feed is lost), and a session cut after k lines behaves like the full session up
// to the read that needs line k + 1: that read ends the program with the end-of-file report, and
// both files hold exactly what had been written before it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "session.hpp"
#include "support/sanitizers.hpp"

namespace fs = std::filesystem;
using testing_support::readFile;

namespace e2e {
namespace {

using testing_support::kEndOfFileReport;
using testing_support::kIllegalCharacterReport;
constexpr char kLastMenuLine[] = "        2 to input a and lambda separately\r\n";
constexpr char kSizeRecordStart[] = " radius=";
constexpr int kRuntimeErrorStatus = 255;

bool startsWith(std::string_view s, std::string_view head) {
  return s.starts_with(head);
}
bool endsWith(std::string_view s, std::string_view tail) {
  return s.ends_with(tail);
}

// The records of a text that ends each of them with CR LF.
std::vector<std::string> records(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// Prompts begin with two blanks; every other record of standard output is a result record.
bool isPrompt(const std::string& record) {
  return startsWith(record, "  Enter ") || startsWith(record, "  Wish ");
}

// The result records shown on standard output: what the report file must hold.
std::string resultsShown(const std::string& out) {
  std::string results;
  for (const std::string& r : records(out))
    if (!isPrompt(r)) results += r + "\r\n";
  return results;
}

std::size_t sizeRecordCount(const std::string& text) {
  std::size_t count = 0;
  for (const std::string& r : records(text))
    count += startsWith(r, kSizeRecordStart) ? 1 : 0;
  return count;
}

// The amplitude file of a run as it stood before its case number `cases` + 1 began.
std::string amplitudesOfFirstCases(const std::string& amplitudes, std::size_t cases) {
  std::size_t seen = 0;
  for (std::size_t start = 0; start < amplitudes.size();) {
    if (startsWith(amplitudes.substr(start), kSizeRecordStart) && seen++ == cases) {
      return amplitudes.substr(0, start);
    }
    const std::size_t end = amplitudes.find("\r\n", start);
    start = end == std::string::npos ? amplitudes.size() : end + 2;
  }
  return amplitudes;
}

Outcome runInFreshDirectory(const std::string& input) {
  testing_support::ScratchDir dir;
  return runSession(dir.path(), input);
}

std::string linesBefore(const std::string& input, std::size_t lines) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < lines; ++i)
    end = input.find('\n', end) + 1;
  return input.substr(0, end);
}

// The run on the first `lines` lines, set against the full run: the program has done what the
// full run did up to the read that needed the next line, and has then ended at it.
void expectCutAfterLines(const std::string& name, const Outcome& cut, const Outcome& full,
                         std::size_t lines) {
  const std::string where = name + " cut after " + std::to_string(lines) + " lines";
  ASSERT_EQ(cut.run.status, kRuntimeErrorStatus) << where;
  ASSERT_TRUE(endsWith(cut.run.err, kEndOfFileReport)) << where << ": " << cut.run.err;
  const std::string err = cut.run.err.substr(0, cut.run.err.size() - kEndOfFileReport.size());
  EXPECT_TRUE(startsWith(full.run.err, err)) << where << ": standard error";
  EXPECT_TRUE(startsWith(full.run.out, cut.run.out)) << where << ": standard output";
  // The read that met the end was asked for: by a prompt, or by the menu on standard error.
  const std::vector<std::string> out = records(cut.run.out);
  EXPECT_TRUE((!out.empty() && isPrompt(out.back())) || endsWith(err, kLastMenuLine))
      << where << ": no question before the read";

  ASSERT_TRUE(cut.report && cut.amplitudes && full.report && full.amplitudes) << where;
  EXPECT_EQ(*cut.report, resultsShown(cut.run.out)) << where << ": report file";
  EXPECT_TRUE(startsWith(*full.report, *cut.report)) << where << ": report file";
  EXPECT_EQ(*cut.amplitudes, amplitudesOfFirstCases(*full.amplitudes, sizeRecordCount(cut.run.out)))
      << where << ": amplitude file";
}

void expectSameOutcome(const std::string& where, const Outcome& want, const Outcome& got) {
  EXPECT_EQ(got.run.status, want.run.status) << where;
  EXPECT_EQ(got.run.out, want.run.out) << where;
  EXPECT_EQ(got.run.err, want.run.err) << where;
  EXPECT_EQ(got.report, want.report) << where;
  EXPECT_EQ(got.amplitudes, want.amplitudes) << where;
}

struct Session {
  std::string name;
  std::string input;
  int status;  // of the full session
};

std::vector<Session> sessions() {
  std::vector<Session> list;
  for (const char* name : {"one-case-x5", "menu-and-nang-edges", "radius-wavelength-absorbing",
                           "epsilon-metal", "nang-limit-stop"}) {
    const fs::path dir = testing_support::testDataPath() / "golden" / name;
    list.push_back({name, readFile(dir / "input"), std::stoi(readFile(dir / "status"))});
  }
  // CR LF line ends, a tab, an empty line, a complex value over two lines, an invalid menu answer.
  list.push_back({"crlf-and-split-complex",
                  "1.0\r\n\t0\r\n\r\n(1.5,\r\n 0.01)\r\n9\r\n1\r\n2.0\r\n3\r\n0\r\n(0,0)\r\n", 0});
  return list;
}

TEST(InputPrefixes, EveryCutEndsAtTheReadThatNeedsMore) {
  for (const Session& s : sessions()) {
    const Outcome full = runInFreshDirectory(s.input);
    ASSERT_EQ(full.run.status, s.status) << s.name;

    std::vector<Outcome> byLines;  // the run on the first k lines, k = 0 .. all
    std::size_t lineCount = 0;
    for (char c : s.input)
      lineCount += c == '\n' ? 1 : 0;
    for (std::size_t k = 0; k <= lineCount; ++k) {
      byLines.push_back(k == lineCount ? full : runInFreshDirectory(linesBefore(s.input, k)));
      if (k < lineCount) expectCutAfterLines(s.name, byLines.back(), full, k);
    }

    // Cut inside a line: the incomplete line is lost, whatever it holds.
    std::size_t lines = 0;
    for (std::size_t n = 0; n < s.input.size(); ++n) {
      if (n > 0 && s.input[n - 1] == '\n') {
        ++lines;
        continue;  // a cut at a line end is the run on whole lines
      }
      expectSameOutcome(s.name + " cut after byte " + std::to_string(n), byLines[lines],
                        runInFreshDirectory(s.input.substr(0, n)));
    }
  }
}

// A run of the program on an input file, with the peak memory of the child.
struct MeasuredRun {
  int status = -1;
  std::string err;
  long peakKilobytes = 0;
};

MeasuredRun runMeasured(const fs::path& inputFile) {
  testing_support::ScratchDir dir;
  const fs::path errPath = dir.path() / "stderr";
  const std::string program = testing_support::programPath();
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open(inputFile.c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(123);
  }
  MeasuredRun result;
  int raw = 0;
  struct rusage usage {};
  if (child > 0 && ::wait4(child, &raw, 0, &usage) == child) {
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.peakKilobytes = usage.ru_maxrss;
  }
  result.err = readFile(errPath);
  return result;
}

// Memory the program may take beyond its longest line: a few copies of the line (the record and
// the value text, each grown by doubling) and a fixed base.
constexpr long kBaseKilobytes = 64 * 1024;
// Under AddressSanitizer freed buffers wait in its quarantine.
constexpr long kCopiesOfLine = testing_support::kAddressSanitizer ? 8 : 4;
constexpr long kExtraKilobytes = testing_support::kAddressSanitizer ? 320 * 1024 : 0;

long memoryBound(std::size_t longestLine) {
  return kCopiesOfLine * static_cast<long>(longestLine / 1024) + kBaseKilobytes + kExtraKilobytes;
}

// An input of `head`, then `count` copies of `fill`, then `tail`. It is written to its file in
// pieces, so that the test process stays small: a child's peak memory counts the pages of the
// parent it was forked from.
struct HostileInput {
  std::string name;
  std::string head;
  char fill;
  std::size_t count;
  std::string tail;
  std::string_view report;  // the report it must end with
};

class InputFile {
 public:
  explicit InputFile(const HostileInput& h) {
    constexpr std::size_t kPiece = 1u << 20;
    std::ofstream out(path(), std::ios::binary | std::ios::trunc);
    out << h.head;
    const std::string piece(kPiece, h.fill);
    for (std::size_t left = h.count; left > 0;) {
      const std::size_t n = std::min(left, kPiece);
      out.write(piece.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
    out << h.tail;
  }
  explicit InputFile(const std::string& bytes) { testing_support::writeFile(path(), bytes); }
  fs::path path() const { return dir_.path() / "input"; }

 private:
  testing_support::ScratchDir dir_;
};

TEST(HostileInput, EndsInADefinedWayWithMemoryBoundedByTheLongestLine) {
  constexpr std::size_t kLongLine = 100u << 20;  // 100 MB
  const HostileInput inputs[] = {
      {"100 MB of digits as the medium index, then the end", "", '7', kLongLine, "\n",
       kEndOfFileReport},
      {"100 MB line that is no number", "", 'x', kLongLine, "\n", kIllegalCharacterReport},
      {"100 MB of blanks, passed over, then the end", "1.0\n", ' ', kLongLine, "\n",
       kEndOfFileReport},
      {"10 MB of NUL bytes", "", '\0', 10u << 20, "", kEndOfFileReport},
  };
  for (const HostileInput& h : inputs) {
    InputFile file(h);
    const MeasuredRun run = runMeasured(file.path());
    EXPECT_EQ(run.status, kRuntimeErrorStatus) << h.name;
    EXPECT_TRUE(endsWith(run.err, h.report)) << h.name << ": " << run.err.substr(0, 300);
    EXPECT_LE(run.peakKilobytes, memoryBound(h.count)) << h.name;
  }
}

TEST(HostileInput, RandomBytesEndInADefinedWay) {
  constexpr std::size_t kInputs = 16;
  constexpr std::size_t kBytes = 256 * 1024;
  std::mt19937 random(20260101);
  for (std::size_t i = 0; i < kInputs; ++i) {
    std::string bytes(kBytes, '\0');
    for (char& c : bytes)
      c = static_cast<char>(random() & 0xFF);
    // Every fourth input begins like a real session, so that the dialogue gets further.
    if (i % 4 == 3) bytes = "1.0\n0\n(1.5,0.01)\n1\n" + bytes;
    std::size_t longest = 0;
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      longest = std::max(longest, end - start);
      start = end + 1;
    }
    InputFile file(bytes);
    const MeasuredRun run = runMeasured(file.path());
    const std::string where = "random input " + std::to_string(i);
    const bool readReport =
        endsWith(run.err, kEndOfFileReport) || endsWith(run.err, kIllegalCharacterReport);
    const bool stop = run.status == 0 || run.status == 1;
    EXPECT_TRUE((run.status == kRuntimeErrorStatus && readReport) || stop)
        << where << ": status " << run.status << ", " << run.err.substr(0, 300);
    EXPECT_LE(run.peakKilobytes, memoryBound(longest)) << where;
  }
}

}  // namespace
}  // namespace e2e
