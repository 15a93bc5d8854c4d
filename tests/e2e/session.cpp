/*
 * Runs the program once in a given directory, gathers what it leaves and compares that with the
 * expected bytes. runSession fills an Outcome in which a file that does not exist stays nullopt.
 * expectOutcome passes each text through firstDifference, where an empty result means equal, so a
 * failure shows one line of each text.
 */
#include "session.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;

namespace e2e {
namespace {

std::optional<std::string> readIfPresent(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  return testing_support::readFile(path);
}

// Spells out CR and LF, so that lines differing only in their endings look different in the
// message.
std::string showLine(const std::string& line) {
  std::string shown;
  for (char c : line) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else
      shown += c;
  }
  return "\"" + shown + "\"";
}

}  // namespace

Outcome runSession(const fs::path& dir, const std::string& input) {
  testing_support::RunOptions options;
  options.directory = dir;
  options.input = input;
  Outcome o;
  o.run = testing_support::runProgram(testing_support::programPath(), options);
  o.report = readIfPresent(dir / "callvorel.out");
  o.amplitudes = readIfPresent(dir / "callvorel.outS_j");
  return o;
}

std::string firstDifference(const std::string& want, const std::string& got) {
  if (want == got) return {};
  std::size_t line = 1, start = 0;
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) {
    if (want[i] == '\n') {
      ++line;
      start = i + 1;
    }
    ++i;
  }
  // Both texts agree up to i and start <= i, so start is within either one and substr cannot
  // throw; a text that ends there gives an empty line.
  auto lineAt = [start](const std::string& s) {
    std::size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
  };
  std::ostringstream msg;
  msg << "first difference in line " << line << " (byte " << i << "; expected " << want.size()
      << " bytes, got " << got.size() << ")\n  expected: " << showLine(lineAt(want))
      << "\n  got:      " << showLine(lineAt(got));
  return msg.str();
}

void expectOutcome(const std::string& session, const Expected& want, const Outcome& got) {
  EXPECT_EQ(got.run.status, want.status) << session << ": exit status";
  EXPECT_EQ(firstDifference(want.out, got.run.out), "") << session << ": standard output";
  EXPECT_EQ(firstDifference(want.err, got.run.err), "") << session << ": standard error";
  if (want.report) {
    // A missing file ends this function here, before the dereference below, and the amplitudes are
    // then not compared.
    ASSERT_TRUE(got.report.has_value()) << session << ": callvorel.out missing";
    EXPECT_EQ(firstDifference(*want.report, *got.report), "") << session << ": callvorel.out";
  }
  if (want.amplitudes) {
    ASSERT_TRUE(got.amplitudes.has_value()) << session << ": callvorel.outS_j missing";
    EXPECT_EQ(firstDifference(*want.amplitudes, *got.amplitudes), "")
        << session << ": callvorel.outS_j";
  }
}

}  // namespace e2e
