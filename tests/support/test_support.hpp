// Shared helpers for the tests: catching the program's end, capturing the standard streams,
// scratch directories and running the built program as a process.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/program_end.hpp"

namespace testing_support {

// Installs the throwing exit hook for its lifetime and forgets all unit connections on both ends.
class CatchProgramEnd {
 public:
  CatchProgramEnd();
  ~CatchProgramEnd();
};

// Redirects a file descriptor (1 or 2) to a temporary file for its lifetime; text() reads what
// was written so far.
class CapturedFd {
 public:
  explicit CapturedFd(int fd);
  ~CapturedFd();
  CapturedFd(const CapturedFd&) = delete;
  CapturedFd& operator=(const CapturedFd&) = delete;
  std::string text() const;

 private:
  int fd_;
  int saved_;
  std::filesystem::path path_;
};

// Replaces standard input with the given bytes (from a temporary file) for its lifetime.
class FakeStdin {
 public:
  explicit FakeStdin(const std::string& bytes);
  ~FakeStdin();
  FakeStdin(const FakeStdin&) = delete;
  FakeStdin& operator=(const FakeStdin&) = delete;

 private:
  int saved_;
  std::filesystem::path path_;
};

// A fresh empty directory, removed with everything in it at the end. With `enter`, it is the
// current directory for its lifetime.
class ScratchDir {
 public:
  explicit ScratchDir(bool enter = false);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::filesystem::path> previous_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The result of running a program as a process.
struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status as a shell sees it (0..255); 128 + signal when killed
};

struct RunOptions {
  std::filesystem::path directory;     // working directory
  std::string input;                   // bytes on standard input (then end of input)
  std::vector<std::string> arguments;  // command-line arguments after the program's name
  // Run as this unprivileged user (uid, gid); the working directory must allow it.
  std::optional<std::pair<unsigned, unsigned>> user;
  double timeoutSeconds = 120;
};

RunResult runProgram(const std::string& program, const RunOptions& options);

// An environment variable set for the processes started while it lives, then put back as it was
// (so that a path forced for the whole suite stays forced for the tests after it).
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Path of the built program and of the test data folder.
std::string programPath();
std::filesystem::path testDataPath();

}  // namespace testing_support
