#include "textio/termination.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/posix_io.hpp"

namespace textio {
namespace {

constexpr int kStandardError = 2;
constexpr char kBlank = ' ';
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kRuntimeErrorHeader = "? Run-time error:";
constexpr std::string_view kSystemErrorHeader = "? System Error:";

ExitHook exitHook = nullptr;

// The one place where the program ends.
[[noreturn]] void endProgram(int status) {
  if (exitHook != nullptr) exitHook(status);
  std::exit(status);  // also when a hook returns after all
}

// Writes to standard error directly; when that is refused there is nowhere left to say so.
void writeToStandardError(std::string_view bytes) {
  posix::ignoreBrokenPipe();
  static_cast<void>(posix::writeAll(kStandardError, bytes, kStreamPieceSize));
}

std::string_view conditionMessage(const RuntimeError& error) {
  switch (error.condition) {
    case Condition::EndOfFile:
      return "Attempt to read past end of file";
    case Condition::IllegalCharacter:
      return "Illegal character in numeric input";
    case Condition::FileNotOpenForWrite:
      return "File not open for write";
    case Condition::BadFileSpecification:
      return "Bad file specification";
    case Condition::BufferAllocation:
      return "Buffer allocation failed";
    case Condition::SystemError:
      return std::strerror(error.systemError);
  }
  return "Unknown error";
}

std::string_view operationName(Operation operation) {
  switch (operation) {
    case Operation::Read:
      return "READ";
    case Operation::Write:
      return "WRITE";
    case Operation::Open:
      return "OPEN";
  }
  return "?";
}

// The three lines of the report; the last one ends in a line feed alone.
[[noreturn]] void reportAndEnd(const RuntimeError& error, Operation operation, Unit unit) {
  std::string report;
  report += error.condition == Condition::SystemError ? kSystemErrorHeader : kRuntimeErrorHeader;
  report += kLineEnd;
  report += "? ";
  report += conditionMessage(error);
  report += kLineEnd;
  report += "? ";
  report += operationName(operation);
  report += "(UNIT=";
  report += unit == kDefaultUnit ? std::string("*") : std::to_string(unit);
  report += ",...\n";
  writeToStandardError(report);
  endProgram(kStatusRuntimeError);
}

}  // namespace

void stopProgram(std::string_view text, StopKind kind) {
  bool silent = text.empty() || (text.size() == 1 && text[0] == kBlank);
  if (!silent) {
    std::string line(text);
    line += kLineEnd;
    writeToStandardError(line);
  }
  CloseFailure failure = closeAllUnits();
  if (failure.failed) {
    reportAndEnd({Condition::SystemError, failure.systemError}, Operation::Write, failure.unit);
  }
  endProgram(kind == StopKind::NormalEnd ? kStatusNormalEnd : kStatusLimitStop);
}

void reportRuntimeError(RuntimeError error, Operation operation, Unit unit) {
  // The report names the failure that brought the program here, not one met while closing.
  static_cast<void>(closeAllUnits());
  reportAndEnd(error, operation, unit);
}

void setExitHook(ExitHook hook) {
  exitHook = hook;
}

}  // namespace textio
