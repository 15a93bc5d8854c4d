// Helpers shared by the fuzz targets: the program's end caught as an exception and input records
// from memory (both as the tests have them), standard streams replaced by in-memory files, and
// input records made the way standard input makes them.
#pragma once

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/memory_records.hpp"
#include "tests/support/program_end.hpp"
#include "textio/termination.hpp"
#include "textio/unit.hpp"

namespace fuzzing {

using testing_support::kEndOfFileReport;
using testing_support::kIllegalCharacterReport;
using testing_support::MemoryRecords;
using testing_support::ProgramEnd;
using testing_support::throwProgramEnd;

// A copy of the real standard error, for the sanitizers' reports and for failed checks, so that
// they are seen while descriptor 2 is redirected.
inline int& realStandardError() {
  static int fd = 2;
  return fd;
}

// Installs the throwing exit hook and keeps the real standard error aside. Call once, from
// LLVMFuzzerInitialize.
inline void setUpProcess() {
  realStandardError() = ::dup(2);
  __sanitizer_set_report_fd(
      reinterpret_cast<void*>(static_cast<std::intptr_t>(realStandardError())));
  textio::setExitHook(&throwProgramEnd);
}

// A broken promise: says what and ends with a crash that the fuzzer records.
[[noreturn]] inline void fail(const std::string& what) {
  const std::string line = "fuzz check failed: " + what + "\n";
  static_cast<void>(::write(realStandardError(), line.data(), line.size()));
  std::abort();
}

inline void check(bool ok, const std::string& what) {
  if (!ok) fail(what);
}

// An in-memory file that stands in for a standard descriptor while it lives.
class MemoryStream {
 public:
  explicit MemoryStream(int target) : target_(target), saved_(::dup(target)) {
    static int files[3] = {-1, -1, -1};  // one in-memory file per standard descriptor, reused
    int& file = files[target];
    if (file < 0) file = ::memfd_create("fuzz-stream", 0);
    check(file >= 0 && saved_ >= 0, "memfd_create or dup");
    file_ = file;
    check(::ftruncate(file_, 0) == 0 && ::lseek(file_, 0, SEEK_SET) == 0, "reset memfd");
    ::dup2(file_, target_);
  }
  ~MemoryStream() {
    ::dup2(saved_, target_);
    ::close(saved_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Fills the file (for standard input) and rewinds it.
  void fill(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          ::pwrite(file_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      check(n > 0, "pwrite");
      done += static_cast<std::size_t>(n);
    }
    ::lseek(target_, 0, SEEK_SET);
  }

  // Everything written to the file so far.
  std::string text() const {
    std::string bytes;
    char piece[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(file_, piece, sizeof piece, at);
      if (n <= 0) break;
      bytes.append(piece, static_cast<std::size_t>(n));
      at += n;
    }
    return bytes;
  }

 private:
  int target_;
  int saved_;
  int file_ = -1;
};

// The records that standard input makes of `bytes`: split at LF, every CR dropped, each tab
// widened with blanks to the next multiple of 8 columns; a last line without LF is lost.
inline std::vector<std::string> splitRecords(std::string_view bytes) {
  constexpr std::size_t kTabStop = 8;
  std::vector<std::string> records;
  std::string record;
  for (const char c : bytes) {
    if (c == '\n') {
      records.push_back(record);
      record.clear();
    } else if (c == '\t') {
      record.append(kTabStop - record.size() % kTabStop, ' ');
    } else if (c != '\r') {
      record.push_back(c);
    }
  }
  return records;
}

inline bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace fuzzing
