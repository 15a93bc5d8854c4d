// The order in which one case's records reach their destinations, seen by sending the console,
// the report file and the amplitude file into one pipe: both file names are links to the
// program's own standard output, which makes them immediate connections.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogue_records.hpp"
#include "session.hpp"

namespace fs = std::filesystem;

namespace e2e {
namespace {

using testing_support::readFile;

std::vector<std::string> records(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end + 2 - start));
  return lines;
}

// Runs the program in `dir` with its standard output on a pipe and returns what came through it.
std::string runIntoPipe(const fs::path& dir, const std::string& input) {
  testing_support::writeFile(dir / "input", input);
  const std::string command =
      "cd '" + dir.string() + "' && '" + testing_support::programPath() + "' < input 2> /dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  EXPECT_EQ(::pclose(pipe), 0);
  return out;
}

TEST(DestinationOrder, ConsoleReportAndAmplitudeFileInProgramOrder) {
  if (!fs::exists("/dev/stdout")) GTEST_SKIP() << "no /dev/stdout on this machine";
  // The records of the reference session one-case-x5 (x = 5, NANG = 3: five rows).
  const fs::path source = testing_support::testDataPath() / "golden" / "one-case-x5";
  const std::vector<std::string> report = records(readFile(source / "callvorel.out"));
  const std::vector<std::string> amplitudes = records(readFile(source / "callvorel.outS_j"));
  ASSERT_EQ(report.size(), 11U);
  ASSERT_EQ(amplitudes.size(), 7U);
  const std::string& index = report[0];
  const std::string& size = report[1];
  const std::string efficiencies = report[2] + report[3] + report[4];
  const std::string& header = report[5];

  // Index record: console, unit 7. Size record: unit 7, console, unit 8. Efficiency records:
  // console, unit 7. Table header: console, unit 7, then the amplitude header to unit 8. Each
  // row: unit 7, console, then its amplitude row to unit 8.
  std::string want = kMedium + kMode + kIndex + index + index +
                     "  Enter x = 2*pi*a/lambda (0 to change refr. index)\r\n" + kNang + size +
                     size + size + efficiencies + efficiencies + header + header + amplitudes[1];
  for (std::size_t j = 0; j < 5; ++j)
    want += report[6 + j] + report[6 + j] + amplitudes[2 + j];
  want += "  Enter x = 2*pi*a/lambda (0 to change refr. index)\r\n" + kIndex;

  testing_support::ScratchDir dir;
  fs::create_symlink("/dev/stdout", dir.path() / "callvorel.out");
  fs::create_symlink("/dev/stdout", dir.path() / "callvorel.outS_j");
  EXPECT_EQ(firstDifference(want, runIntoPipe(dir.path(), readFile(source / "input"))), "");
}

}  // namespace
}  // namespace e2e
