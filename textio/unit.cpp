// The unit table: stream and file connections, block buffers with their cut, and records
// delivered by the rules of each destination.
#include "textio/unit.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "textio/input_records.hpp"
#include "textio/posix_io.hpp"
#include "textio/termination.hpp"

namespace textio {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the process's umask
constexpr char kBlank = ' ';

// A unit connected to a named file by openUnit.
struct FileConnection {
  Unit unit = 0;
  std::string fileName;  // the name as opened, blanks trimmed
  int fd = -1;
  bool writable = true;       // false when an existing file could be opened for reading only
  bool immediate = false;     // a device or a pipe: every record is written at once
  bool cutPending = false;    // the first physical write cuts the file after what it wrote
  bool failed = false;        // a physical write or cut was refused; nothing more is written
  std::vector<char> block;    // the block buffer of an ordinary file, kFileBlockSize bytes
  std::size_t blockUsed = 0;  // bytes in `block` not yet written (pending output)
  off_t written = 0;          // bytes written to the file so far: where a cut goes
};

// Every connection of the running program. The stream connections come into being at their
// first use; the file connections in the order of their opening.
struct UnitTable {
  bool standardOutputConnected = false;
  bool standardErrorConnected = false;
  std::vector<FileConnection> files;
};

UnitTable& unitTable() {
  static UnitTable table;
  return table;
}

[[noreturn]] void endWithSystemError(int systemError, Operation operation, Unit unit) {
  reportRuntimeError({Condition::SystemError, systemError}, operation, unit);
}

// Writes `text` and the line end to `fd` at once, in pieces of at most kStreamPieceSize bytes.
// Returns 0 or the errno of the refused write; an interrupt that breaks off a blocked write ends
// the program by it.
int writeRecordNow(int fd, std::string_view text) {
  static_assert(posix::kPieceCapacity == kStreamPieceSize);
  int failed = posix::writeParts(fd, {text, kLineEnd}, posix::OnInterrupt::GiveWay);
  if (failed == EINTR) endByInterrupt();
  return failed;
}

// Writes the pending bytes of the block buffer, then, on the first physical write, cuts the file
// just after them if it is longer. Returns 0 or the errno of the refused write or cut; after a
// refusal the connection writes nothing more.
int writeBlock(FileConnection& file) {
  if (int failed = posix::writeAll(file.fd, {file.block.data(), file.blockUsed}, kFileBlockSize)) {
    file.failed = true;
    file.blockUsed = 0;
    return failed;
  }
  file.written += static_cast<off_t>(file.blockUsed);
  file.blockUsed = 0;
  if (file.cutPending) {
    file.cutPending = false;
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
      file.failed = true;
      return errno;
    }
    if (status.st_size > file.written) {
      while (::ftruncate(file.fd, file.written) != 0) {
        if (errno != EINTR) {
          file.failed = true;
          return errno;
        }
      }
    }
  }
  return 0;
}

// Copies `bytes` into the block buffer, writing it out each time it is full.
void appendToBlock(FileConnection& file, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t take = std::min(bytes.size(), file.block.size() - file.blockUsed);
    std::memcpy(file.block.data() + file.blockUsed, bytes.data(), take);
    file.blockUsed += take;
    bytes.remove_prefix(take);
    if (file.blockUsed == file.block.size()) {
      if (int failed = writeBlock(file)) endWithSystemError(failed, Operation::Write, file.unit);
    }
  }
}

// Writes out what is pending and closes the file. Returns 0 or the errno of the failure.
int closeFile(FileConnection& file) {
  int failure = 0;
  if (!file.failed && file.blockUsed > 0) failure = writeBlock(file);
  if (::close(file.fd) != 0 && errno != EINTR && failure == 0) failure = errno;
  file.fd = -1;
  return failure;
}

FileConnection* findFile(Unit unit) {
  for (FileConnection& file : unitTable().files) {
    if (file.unit == unit) return &file;
  }
  return nullptr;
}

std::string_view trimBlanks(std::string_view name) {
  std::size_t first = name.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  std::size_t last = name.find_last_not_of(kBlank);
  return name.substr(first, last - first + 1);
}

// Whether the file exists: it can be opened for reading. The open does not wait, so a pipe with
// no writer answers at once.
bool fileExists(const std::string& name) {
  int fd = posix::openPath(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The connection to a console stream, made at its first use.
int streamDescriptor(Unit unit) {
  UnitTable& table = unitTable();
  bool& connected =
      unit == kErrorUnit ? table.standardErrorConnected : table.standardOutputConnected;
  if (!connected) {
    posix::ignoreBrokenPipe();
    connected = true;
  }
  return unit == kErrorUnit ? posix::kStandardError : posix::kStandardOutput;
}

}  // namespace

void openUnit(Unit unit, std::string_view name, std::string_view status) {
  // Every status behaves as "UNKNOWN", the only one the program uses.
  static_cast<void>(status);
  // A name with a NUL byte cannot be handed to the system whole.
  std::string_view trimmed = trimBlanks(name);
  if (trimmed.empty() || trimmed.find('\0') != std::string_view::npos) {
    reportRuntimeError({Condition::BadFileSpecification}, Operation::Open, unit);
  }

  // Opening a unit that is already connected first closes its old connection.
  UnitTable& table = unitTable();
  if (FileConnection* old = findFile(unit)) {
    int failed = closeFile(*old);
    table.files.erase(table.files.begin() + (old - table.files.data()));
    if (failed) endWithSystemError(failed, Operation::Write, unit);
  }

  FileConnection file;
  file.unit = unit;
  try {
    file.fileName.assign(trimmed);
  } catch (const std::bad_alloc&) {
    reportRuntimeError({Condition::BufferAllocation}, Operation::Open, unit);
  }

  if (fileExists(file.fileName)) {
    file.fd = posix::openPath(file.fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (file.fd < 0) {
      // Never waits for a writer, should the file be a pipe; nothing is read or written anyway.
      file.fd = posix::openPath(file.fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      file.writable = false;
    }
  } else {
    file.fd = posix::openPath(file.fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC,
                              kNewFileMode);
  }
  if (file.fd < 0) endWithSystemError(errno, Operation::Open, unit);
  if (file.fd <= posix::kStandardError) {
    // A standard stream was closed when the program started: the file must not stand in for it.
    int moved = ::fcntl(file.fd, F_DUPFD_CLOEXEC, posix::kStandardError + 1);
    int failed = errno;
    ::close(file.fd);
    if (moved < 0) endWithSystemError(failed, Operation::Open, unit);
    file.fd = moved;
  }

  struct stat fileStatus {};
  if (::fstat(file.fd, &fileStatus) != 0) {
    int failed = errno;
    ::close(file.fd);
    endWithSystemError(failed, Operation::Open, unit);
  }
  file.immediate = !S_ISREG(fileStatus.st_mode);
  try {
    if (file.immediate) {
      posix::ignoreBrokenPipe();
    } else {
      file.block.resize(kFileBlockSize);
      file.cutPending = true;
    }
    table.files.push_back(std::move(file));
  } catch (const std::bad_alloc&) {
    ::close(file.fd);
    reportRuntimeError({Condition::BufferAllocation}, Operation::Open, unit);
  }
}

void writeRecord(Unit unit, std::string_view text) {
  FileConnection* file = findFile(unit);
  if (file == nullptr) {
    if (unit != kDefaultUnit && unit != kErrorUnit) {
      // A unit that was never opened has nowhere to write to.
      reportRuntimeError({Condition::FileNotOpenForWrite}, Operation::Write, unit);
    }
    if (int failed = writeRecordNow(streamDescriptor(unit), text)) {
      endWithSystemError(failed, Operation::Write, unit);
    }
    return;
  }
  if (!file->writable) {
    reportRuntimeError({Condition::FileNotOpenForWrite}, Operation::Write, unit);
  }
  if (file->immediate) {
    if (int failed = writeRecordNow(file->fd, text)) {
      file->failed = true;
      endWithSystemError(failed, Operation::Write, unit);
    }
    return;
  }
  appendToBlock(*file, text);
  appendToBlock(*file, kLineEnd);
}

const std::string& readRecord(Unit unit) {
  // Only the console is read; any other unit has no records to give.
  if (unit != kDefaultUnit) reportRuntimeError({Condition::EndOfFile}, Operation::Read, unit);
  return readStandardInputRecord();
}

CloseFailure closeAllUnits() {
  UnitTable& table = unitTable();
  CloseFailure first;
  for (FileConnection& file : table.files) {
    int failed = closeFile(file);
    if (failed && !first.failed) first = {true, file.unit, failed};
  }
  table.files.clear();
  return first;
}

void resetUnits() {
  UnitTable& table = unitTable();
  for (FileConnection& file : table.files)
    ::close(file.fd);
  table = UnitTable{};
  forgetStandardInput();
}

}  // namespace textio
