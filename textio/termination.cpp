#include "textio/termination.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "textio/integer_text.hpp"
#include "textio/interrupts.hpp"
#include "textio/posix_io.hpp"

namespace textio {
namespace {

constexpr char kBlank = ' ';
constexpr std::string_view kRuntimeErrorHeader = "? Run-time error:";
constexpr std::string_view kSystemErrorHeader = "? System Error:";
// How a shell shows a process ended by a signal.
constexpr int kSignalStatusBase = 128;

ExitHook exitHook = nullptr;

// The one place where the program ends.
[[noreturn]] void endProgram(int status) {
  if (exitHook != nullptr) exitHook(status);
  std::exit(status);  // also when a hook returns after all
}

// Ends the process by `signal` with its default action.
[[noreturn]] void endBySignal(int signal) {
  if (exitHook != nullptr) exitHook(kSignalStatusBase + signal);
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  ::sigemptyset(&original.sa_mask);
  ::sigaction(signal, &original, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(kSignalStatusBase + signal);  // not reached: the signal ends the process
}

// Writes to standard error directly, allocating nothing; when that is refused there is nowhere
// left to say so. An interrupt that breaks off a blocked write ends the program by it.
void writeToStandardError(std::initializer_list<std::string_view> parts) {
  posix::ignoreBrokenPipe();
  if (posix::writeParts(posix::kStandardError, parts, posix::OnInterrupt::GiveWay) == EINTR)
    endByInterrupt();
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

// The three lines of the report; the last one ends in a line feed alone. Nothing is allocated:
// the report must also be written when memory has run out.
[[noreturn]] void reportAndEnd(const RuntimeError& error, Operation operation, Unit unit) {
  // The unit as the report shows it: "*" for the default unit, else the number in decimal.
  const MagnitudeText number(magnitudeOf(unit));
  const bool console = unit == kDefaultUnit;
  writeToStandardError(
      {error.condition == Condition::SystemError ? kSystemErrorHeader : kRuntimeErrorHeader,
       kLineEnd, "? ", conditionMessage(error), kLineEnd, "? ", operationName(operation),
       "(UNIT=", !console && unit < 0 ? "-" : "", console ? "*" : number.digits(), ",...\n"});
  endProgram(kStatusRuntimeError);
}

}  // namespace

void stopProgram(std::string_view text, StopKind kind) {
  bool silent = text.empty() || (text.size() == 1 && text[0] == kBlank);
  if (!silent) writeToStandardError({text, kLineEnd});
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

void endByInterrupt() {
  const int signal = pendingInterrupt();
  CloseFailure failure = closeAllUnits();
  if (failure.failed) {
    reportAndEnd({Condition::SystemError, failure.systemError}, Operation::Write, failure.unit);
  }
  endBySignal(signal);
}

void endIfInterrupted() {
  if (pendingInterrupt() != 0) endByInterrupt();
}

void setExitHook(ExitHook hook) {
  exitHook = hook;
}

}  // namespace textio
