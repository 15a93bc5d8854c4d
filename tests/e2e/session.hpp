// Running the program on one session in a fresh directory and comparing every byte it leaves.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/test_support.hpp"

namespace e2e {

// What a session should leave: the standard streams, both files and the exit status. A file
// given as std::nullopt is not checked.
struct Expected {
  std::string out;
  std::string err;
  std::optional<std::string> report;      // callvorel.out
  std::optional<std::string> amplitudes;  // callvorel.outS_j
  int status = 0;
};

struct Outcome {
  testing_support::RunResult run;
  std::optional<std::string> report;  // nullopt when the file does not exist
  std::optional<std::string> amplitudes;
};

// Runs the program in `dir` (which may hold files from before) with `input` on standard input.
Outcome runSession(const std::filesystem::path& dir, const std::string& input);

// Empty when equal; otherwise says where the first difference is: line number and both lines.
std::string firstDifference(const std::string& want, const std::string& got);

// Compares every part of an outcome, naming the session and the part in the failure.
void expectOutcome(const std::string& session, const Expected& want, const Outcome& got);

}  // namespace e2e
