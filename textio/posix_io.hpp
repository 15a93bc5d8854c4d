// Thin wrappers over the POSIX calls of the unit layer: whole writes that survive short writes,
// interrupted calls and non-blocking descriptors, and reads of one piece.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace textio::posix {

// Writes every byte of `bytes` to `fd`, each call handing over at most `maxPiece` bytes.
// Returns 0, or the errno of the call the system refused.
int writeAll(int fd, std::string_view bytes, std::size_t maxPiece);

// Reads up to `size` bytes from `fd` into `buffer`, waiting while the descriptor has nothing yet.
// Returns the count (0 at the end of input), or -errno for a refused read.
ssize_t readPiece(int fd, char* buffer, std::size_t size);

// Opens `path`, retrying an interrupted call. Returns the descriptor, or -1 with errno set.
int openPath(const char* path, int flags, mode_t mode = 0);

// A write to a pipe whose reader has gone must come back as EPIPE, so that it is reported like
// every other refused write, instead of the signal ending the process without a word.
void ignoreBrokenPipe();

}  // namespace textio::posix
