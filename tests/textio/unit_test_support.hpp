// Helpers for the unit and termination tests: catching the end of the program, putting another
// descriptor in place of a standard stream, and a small file size limit that makes writes fail.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "support/test_support.hpp"

namespace unit_testing {

// What endStatus returns when the body came back instead of ending the program.
inline constexpr int kDidNotEnd = 1000;

// Runs `body`, which must end the program, and returns the status handed to the exit hook
// (a testing_support::CatchProgramEnd must be alive).
template <typename Body>
int endStatus(Body&& body) {
  try {
    std::forward<Body>(body)();
  } catch (const testing_support::ProgramEnd& end) {
    return end.status;
  }
  ADD_FAILURE() << "the program did not end";
  return kDidNotEnd;
}

// Puts `source` in place of descriptor `fd` for its lifetime (taking `source` over).
class RedirectFd {
 public:
  RedirectFd(int fd, int source) : fd_(fd), saved_(::dup(fd)) {
    EXPECT_GE(source, 0);
    EXPECT_GE(::dup2(source, fd), 0);
    ::close(source);
  }
  ~RedirectFd() {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  RedirectFd(const RedirectFd&) = delete;
  RedirectFd& operator=(const RedirectFd&) = delete;

 private:
  int fd_;
  int saved_;
};

// Limits the size of files this process writes to `bytes` for its lifetime; a write beyond the
// limit is refused with EFBIG ("File too large") instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &savedAction_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::sigaction(SIGXFSZ, &savedAction_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  struct sigaction savedAction_ {};
};

// The three-line run-time error report as it appears on standard error.
inline std::string runtimeReport(const std::string& message, const std::string& place) {
  return "? Run-time error:\r\n? " + message + "\r\n? " + place + ",...\n";
}
inline std::string systemReport(const std::string& message, const std::string& place) {
  return "? System Error:\r\n? " + message + "\r\n? " + place + ",...\n";
}

}  // namespace unit_testing
