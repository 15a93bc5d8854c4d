// Units: numbered connections to the standard streams and to named files, and the records that
// travel through them. This is the only code that opens, writes and closes the files; standard
// input is read through input_records, and the ends of the program (termination) write their
// texts to standard error directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

// A unit number. The console is the default unit: standard input for reads, standard output for
// writes; error reports show it as "*".
using Unit = std::int32_t;
inline constexpr Unit kDefaultUnit = -1;
inline constexpr Unit kErrorUnit = 0;  // standard error

// The line end that follows every output record, on every unit.
inline constexpr std::string_view kLineEnd = "\r\n";

// Output to an ordinary file collects in blocks of this size.
inline constexpr std::size_t kFileBlockSize = 8192;
// Standard input is read, and the console streams are written, in pieces of at most this size.
inline constexpr std::size_t kStreamPieceSize = 256;

// Connects `unit` to the named file. Only the status "UNKNOWN" is used: an existing file is opened
// for reading and writing without truncation (read-only as fallback), a missing one is created.
// Failures end the program with a run-time error report.
void openUnit(Unit unit, std::string_view name, std::string_view status);

// Appends CR LF to `text` and delivers it: at once to a stream or a device, into the block buffer
// of an ordinary file. Failures end the program with a run-time error report.
void writeRecord(Unit unit, std::string_view text);

// The next input record of the default unit: the bytes up to LF, with every CR dropped and tabs
// expanded to the next multiple of 8 columns. At the end of input it does not return: the program
// ends with the end-of-file report. The reference stays valid until the next call.
const std::string& readRecord(Unit unit);

// Where closing the units failed, if it did.
struct CloseFailure {
  bool failed = false;
  Unit unit = 0;
  int systemError = 0;  // errno of the refused write, cut or close
};

// Writes out every pending block buffer (cutting a file after its first write) and closes every
// file connection. Returns the first failure instead of reporting it, so that each way of ending
// decides what to say.
CloseFailure closeAllUnits();

// Forgets every connection without writing anything: standard input is read afresh and the files
// must be opened again. For tests and fuzzers that run the program more than once in a process.
void resetUnits();

}  // namespace textio
