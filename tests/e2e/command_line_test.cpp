// The program's command line: --help and --version answer and exit; anything else is refused
// with one line on standard error. None of them opens the dialogue or touches a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "callvorel/version.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::RunOptions;
using testing_support::RunResult;

RunResult runWith(const fs::path& dir, std::vector<std::string> arguments) {
  RunOptions options;
  options.directory = dir;
  options.input = "1.0\n0\n(0,0)\n";  // a whole dialogue, in case one were started
  options.arguments = std::move(arguments);
  return testing_support::runProgram(testing_support::programPath(), options);
}

// The iterator skips the entries for the directory itself and its parent, so it equals the end
// iterator exactly when nothing was created.
bool isEmpty(const fs::path& dir) {
  return fs::directory_iterator(dir) == fs::directory_iterator();
}

TEST(CommandLine, HelpSaysWhatTheProgramAsksWritesAndReturns) {
  testing_support::ScratchDir dir;
  const RunResult r = runWith(dir.path(), {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // output begins with the usage line.
  EXPECT_EQ(r.out.rfind("Usage: callvorel [--help | --version]\n", 0), 0u) << r.out;
  // The space after "callvorel.out " keeps the longer name callvorel.outS_j from satisfying that
  // search. The padded numbers are exit statuses: 0 for a normal end, 1 for the series limit, 2
  // for a refused argument and 255 for a failed read.
  for (const char* part : {"refractive index of the surrounding medium", "NANG", "callvorel.out ",
                           "callvorel.outS_j", "  0  ", "  1  ", "  2  ", "  255  ", "--version"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  EXPECT_TRUE(isEmpty(dir.path()));
}

TEST(CommandLine, VersionPrintsTheVersion) {
  testing_support::ScratchDir dir;
  const RunResult r = runWith(dir.path(), {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("callvorel ") + callvorel::kVersion + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(isEmpty(dir.path()));
}

TEST(CommandLine, AnyOtherArgumentIsRefusedInOneLine) {
  // Options match whole, so "--helpme" is unknown, and an empty argument still counts as one. An
  // unknown argument is reported even after a valid option, whose answer is then not printed. Two
  // valid options together get a message of their own.
  const struct {
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {{"-h"}, "callvorel: unknown argument '-h' (callvorel --help lists the options)\n"},
      {{"--helpme"},
       "callvorel: unknown argument '--helpme' (callvorel --help lists the options)\n"},
      {{""}, "callvorel: unknown argument '' (callvorel --help lists the options)\n"},
      {{"--help", "input.txt"},
       "callvorel: unknown argument 'input.txt' (callvorel --help lists the options)\n"},
      {{"--version", "--help"},
       "callvorel: one option at a time (callvorel --help lists the options)\n"},
  };
  for (const auto& c : cases) {
    testing_support::ScratchDir dir;
    const RunResult r = runWith(dir.path(), c.arguments);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_TRUE(isEmpty(dir.path())) << c.err;
  }
}

}  // namespace
