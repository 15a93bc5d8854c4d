#include "textio/posix_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace textio::posix {
namespace {

// Waits until `fd` is ready for `events`; returns 0 or the errno of a failed wait.
int waitFor(int fd, short events) {
  pollfd entry{fd, events, 0};
  for (;;) {
    if (::poll(&entry, 1, -1) >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

int writeAll(int fd, std::string_view bytes, std::size_t maxPiece) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t done = ::write(fd, next, std::min(left, maxPiece));
    if (done > 0) {
      next += done;
      left -= static_cast<std::size_t>(done);
    } else if (done == 0) {
      return EIO;  // a write that takes nothing and names no error would loop for ever
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (int failed = waitFor(fd, POLLOUT)) return failed;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

ssize_t readPiece(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return got;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (int failed = waitFor(fd, POLLIN)) return -failed;
    } else if (errno != EINTR) {
      return -errno;
    }
  }
}

int openPath(const char* path, int flags, mode_t mode) {
  for (;;) {
    int fd = ::open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

void ignoreBrokenPipe() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace textio::posix
