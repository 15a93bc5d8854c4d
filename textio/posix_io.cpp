#include "textio/posix_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "textio/interrupts.hpp"

namespace textio::posix {
namespace {

// Waits until `fd` is ready for `events`; returns 0 or the errno of a failed wait.
int waitFor(int fd, short events, OnInterrupt onInterrupt) {
  pollfd entry{fd, events, 0};
  for (;;) {
    if (::poll(&entry, 1, -1) >= 0) return 0;
    if (errno != EINTR) return errno;
    if (onInterrupt == OnInterrupt::GiveWay && pendingInterrupt() != 0) return EINTR;
  }
}

// Waits until `fd` has input, with the interrupts let through only while it waits, so that one
// that arrives just before the wait is not missed: 0 when input is there (or the read will
// report why not), EINTR when an interrupt has arrived. Without caught interrupts, or on a
// descriptor not open for reading (which poll would never call ready), the read itself waits.
int waitForInput(int fd) {
  if (!interruptsCaught()) return 0;
  const int mode = ::fcntl(fd, F_GETFL);
  if (mode < 0 || (mode & O_ACCMODE) == O_WRONLY) return 0;
  const sigset_t interrupts = interruptSignals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
  int result = 0;
  if (pendingInterrupt() != 0) {
    result = EINTR;
  } else {
    pollfd entry{fd, POLLIN, 0};
    if (::ppoll(&entry, 1, nullptr, &previous) < 0 && errno == EINTR && pendingInterrupt() != 0)
      result = EINTR;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace

int writeAll(int fd, std::string_view bytes, std::size_t maxPiece, OnInterrupt onInterrupt) {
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
      if (int failed = waitFor(fd, POLLOUT, onInterrupt)) return failed;
    } else if (errno != EINTR) {
      return errno;
    } else if (onInterrupt == OnInterrupt::GiveWay && pendingInterrupt() != 0) {
      return EINTR;
    }
  }
  return 0;
}

int writeParts(int fd, std::initializer_list<std::string_view> parts, OnInterrupt onInterrupt) {
  std::array<char, kPieceCapacity> piece;
  std::size_t filled = 0;
  for (std::string_view part : parts) {
    while (!part.empty()) {
      std::size_t take = std::min(part.size(), piece.size() - filled);
      std::memcpy(piece.data() + filled, part.data(), take);
      filled += take;
      part.remove_prefix(take);
      if (filled == piece.size()) {
        if (int failed = writeAll(fd, {piece.data(), filled}, kPieceCapacity, onInterrupt))
          return failed;
        filled = 0;
      }
    }
  }
  if (filled == 0) return 0;
  return writeAll(fd, {piece.data(), filled}, kPieceCapacity, onInterrupt);
}

ssize_t readPiece(int fd, char* buffer, std::size_t size) {
  for (;;) {
    if (waitForInput(fd) == EINTR) return -EINTR;
    ssize_t got = ::read(fd, buffer, size);
    // An interrupt that has come by now goes first, also when the input ended at the same time.
    if (got >= 0 || errno == EINTR) {
      if (pendingInterrupt() != 0) return -EINTR;
      if (got >= 0) return got;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return -errno;
    }
    // Nothing there yet: wait again.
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
