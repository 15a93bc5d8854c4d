// The two ways the program ends: a stop with a text, and the run-time error report. This is the
// only code that ends the process; tests and fuzzers replace the final exit with a hook.
#pragma once

#include <string_view>

#include "textio/unit.hpp"

namespace textio {

// Exit statuses as a shell sees them.
inline constexpr int kStatusNormalEnd = 0;
inline constexpr int kStatusLimitStop = 1;
inline constexpr int kStatusRuntimeError = -1;  // seen as 255

// What a stop means: the normal end of the dialogue, or a limit that was exceeded.
enum class StopKind { NormalEnd, LimitStop };

// Writes `text` and CR LF to standard error unless it is a single blank, closes all units and ends
// the program: status 0 for the normal end, 1 for a limit stop.
[[noreturn]] void stopProgram(std::string_view text, StopKind kind);

// The operation named in the third line of a run-time error report.
enum class Operation { Read, Write, Open };

enum class Condition {
  EndOfFile,             // "Attempt to read past end of file"
  IllegalCharacter,      // "Illegal character in numeric input"
  FileNotOpenForWrite,   // "File not open for write"
  BadFileSpecification,  // "Bad file specification"
  BufferAllocation,      // "Buffer allocation failed"
  SystemError,           // the operating system's text for `systemError`
};

struct RuntimeError {
  Condition condition;
  int systemError = 0;  // errno, for Condition::SystemError
};

// Closes all units, writes the three-line report to standard error and ends the program with
// status -1.
[[noreturn]] void reportRuntimeError(RuntimeError error, Operation operation, Unit unit);

// Ends the program by the interrupt that has arrived (interrupts.hpp), as the signal itself would
// have: writes out and closes the report files first, exactly as a stop does (a failure there is
// reported as at a stop), then raises the signal again with its default action, so that the
// parent sees the process ended by it. Writes nothing else.
[[noreturn]] void endByInterrupt();

// Ends the program by an interrupt that has arrived; returns at once when none has.
void endIfInterrupted();

// The last step of every ending: receives the exit status and must not return (the program exits;
// a test build throws); an end by a signal passes 128 + the signal number. Passing nullptr
// restores the process exit.
using ExitHook = void (*)(int status);
void setExitHook(ExitHook hook);

}  // namespace textio
