// Thin wrappers over the POSIX calls of the unit layer: whole writes that survive short writes,
// interrupted calls and non-blocking descriptors, and reads of one piece.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace textio::posix {

// The descriptors of the standard streams.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Whether a write waiting on its descriptor gives way to an interrupt (interrupts.hpp).
enum class OnInterrupt { Continue, GiveWay };

// Writes every byte of `bytes` to `fd`, each call handing over at most `maxPiece` bytes.
// Returns 0, or the errno of the call the system refused. With OnInterrupt::GiveWay a write that
// an interrupt breaks off returns EINTR (the bytes before it are written).
int writeAll(int fd, std::string_view bytes, std::size_t maxPiece,
             OnInterrupt onInterrupt = OnInterrupt::Continue);

// Writes the parts one after the other as if they were one text, gathered in pieces of
// kPieceCapacity bytes on the stack: nothing is allocated. Returns as writeAll.
inline constexpr std::size_t kPieceCapacity = 256;
int writeParts(int fd, std::initializer_list<std::string_view> parts,
               OnInterrupt onInterrupt = OnInterrupt::Continue);

// Reads up to `size` bytes from `fd` into `buffer`, waiting while the descriptor has nothing yet.
// Returns the count (0 at the end of input), or -errno for a refused read; -EINTR when an
// interrupt arrived before or while it waited.
ssize_t readPiece(int fd, char* buffer, std::size_t size);

// Opens `path`, retrying an interrupted call. Returns the descriptor, or -1 with errno set.
int openPath(const char* path, int flags, mode_t mode = 0);

// A write to a pipe whose reader has gone must come back as EPIPE, so that it is reported like
// every other refused write, instead of the signal ending the process without a word.
void ignoreBrokenPipe();

}  // namespace textio::posix
