#include "textio/input_records.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <new>
#include <string_view>

#include "textio/posix_io.hpp"
#include "textio/termination.hpp"
#include "textio/unit.hpp"

namespace textio {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kTab = '\t';
constexpr std::size_t kTabStop = 8;  // tabs expand to the next multiple of this many columns
// A record buffer that grew beyond this for one long line is given back before the next line,
// so that memory follows the current line only.
constexpr std::size_t kRetainedRecordCapacity = 64 * 1024;

struct StandardInput {
  std::array<char, kStreamPieceSize> piece{};  // the last piece read from standard input
  std::size_t next = 0;                        // first unread byte of `piece`
  std::size_t end = 0;                         // bytes of `piece` that hold input
  std::string record;                          // the record being assembled or last returned
};

StandardInput& standardInput() {
  static StandardInput input;
  return input;
}

bool isSpecial(char c) {
  return c == kLineFeed || c == kCarriageReturn || c == kTab;
}

// Appends to the record; memory that cannot be had ends the program.
void appendOrEnd(std::string& record, std::string_view bytes) {
  try {
    record.append(bytes);
  } catch (const std::bad_alloc&) {
    reportRuntimeError({Condition::BufferAllocation}, Operation::Read, kDefaultUnit);
  }
}

void appendBlanksOrEnd(std::string& record, std::size_t count) {
  try {
    record.append(count, ' ');
  } catch (const std::bad_alloc&) {
    reportRuntimeError({Condition::BufferAllocation}, Operation::Read, kDefaultUnit);
  }
}

// Refills an exhausted piece; the end of input and a refused read end the program.
void refill(StandardInput& input) {
  ssize_t got = posix::readPiece(posix::kStandardInput, input.piece.data(), input.piece.size());
  if (got == -EINTR) endByInterrupt();
  if (got == 0) reportRuntimeError({Condition::EndOfFile}, Operation::Read, kDefaultUnit);
  if (got < 0) {
    reportRuntimeError({Condition::SystemError, static_cast<int>(-got)}, Operation::Read,
                       kDefaultUnit);
  }
  input.next = 0;
  input.end = static_cast<std::size_t>(got);
}

}  // namespace

const std::string& readStandardInputRecord() {
  StandardInput& input = standardInput();
  if (input.record.capacity() > kRetainedRecordCapacity) std::string().swap(input.record);
  input.record.clear();
  for (;;) {
    if (input.next == input.end) refill(input);
    // Copy the run of ordinary bytes, then act on the byte that ended it.
    std::size_t runEnd = input.next;
    while (runEnd < input.end && !isSpecial(input.piece[runEnd]))
      ++runEnd;
    appendOrEnd(input.record,
                std::string_view(input.piece.data() + input.next, runEnd - input.next));
    input.next = runEnd;
    if (input.next == input.end) continue;
    char special = input.piece[input.next++];
    if (special == kLineFeed) return input.record;
    if (special == kTab) appendBlanksOrEnd(input.record, kTabStop - input.record.size() % kTabStop);
    // A carriage return is dropped.
  }
}

void forgetStandardInput() {
  StandardInput& input = standardInput();
  input.next = 0;
  input.end = 0;
  std::string().swap(input.record);
}

}  // namespace textio
