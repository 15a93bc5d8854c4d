// The built program as a child process that a test talks to while it runs: its standard input a
// pipe the test writes to, its output read as it comes, so that a test can wait for a prompt,
// then send a signal, lower its memory limit or feed it input without end.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "support/test_support.hpp"

namespace testing_support {

class ChildProcess {
 public:
  // Starts `program` in `directory`, with the default action for every signal.
  ChildProcess(const std::string& program, const std::filesystem::path& directory);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Writes to the child's standard input; false once the child no longer reads it.
  bool write(const std::string& bytes);
  // Writes `piece` again and again until the child no longer reads its input.
  void writeUntilRefused(const std::string& piece);

  // Waits until standard output holds `text` at least `count` times; false after the timeout.
  bool waitForOutput(const std::string& text, std::size_t count = 1, double timeoutSeconds = 60);

  // The child's address space now (VmSize of /proc), in bytes; 0 when it cannot be read.
  std::size_t addressSpaceInUse() const;
  // Lowers the child's address-space limit (RLIMIT_AS) to `bytes`.
  bool limitAddressSpace(std::size_t bytes) const;

  void signal(int signal) const;

  // Waits for the child's end (closing its input first, unless `keepInput`) and returns what it
  // wrote and its status.
  RunResult finish(bool keepInput = false, double timeoutSeconds = 120);

 private:
  void readInto(int fd, std::string& text);

  pid_t pid_ = -1;
  int input_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_, err_;
  std::thread outReader_, errReader_;
  bool finished_ = false;
  RunResult result_;
};

}  // namespace testing_support
