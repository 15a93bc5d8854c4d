// A small program for testing the unit layer in real processes. It opens unit 7 on
// "callvorel.out" and unit 8 on "callvorel.outS_j" as the scattering program does, then follows
// one command per record of standard input:
//
//   7 TEXT, 8 TEXT, 0 TEXT, * TEXT   write TEXT as a record to that unit (* is the console)
//   repeat N UNIT TEXT              write TEXT N times to UNIT
//   stop [TEXT]                     stop; no text means the silent normal end
//   limit TEXT                      stop with TEXT as a limit stop
//   illegal                         end with the run-time error for a bad character in input
//
// The end of standard input ends it with the end-of-file report. It computes nothing.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/termination.hpp"
#include "textio/unit.hpp"

namespace {

using textio::Unit;

constexpr std::string_view kUnknownCommand = "unit_probe: unknown command";

// Splits off the first word of `rest`; the separating blank belongs to neither part.
std::string_view takeWord(std::string_view& rest) {
  std::size_t blank = rest.find(' ');
  std::string_view word = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  return word;
}

bool parseUnit(std::string_view word, Unit& unit) {
  if (word == "*") {
    unit = textio::kDefaultUnit;
    return true;
  }
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), unit);
  return error == std::errc() && end == word.data() + word.size();
}

bool parseCount(std::string_view word, std::int64_t& count) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), count);
  return error == std::errc() && end == word.data() + word.size() && count >= 0;
}

void follow(std::string_view line) {
  std::string_view rest = line;
  std::string_view command = takeWord(rest);
  Unit unit = 0;
  std::int64_t count = 0;
  if (command == "stop") {
    textio::stopProgram(rest.empty() ? std::string_view(" ") : rest, textio::StopKind::NormalEnd);
  } else if (command == "limit") {
    textio::stopProgram(rest, textio::StopKind::LimitStop);
  } else if (command == "illegal") {
    textio::reportRuntimeError({textio::Condition::IllegalCharacter}, textio::Operation::Read,
                               textio::kDefaultUnit);
  } else if (command == "repeat" && parseCount(takeWord(rest), count) &&
             parseUnit(takeWord(rest), unit)) {
    for (std::int64_t i = 0; i < count; ++i)
      textio::writeRecord(unit, rest);
  } else if (parseUnit(command, unit)) {
    textio::writeRecord(unit, rest);
  } else {
    textio::stopProgram(kUnknownCommand, textio::StopKind::LimitStop);
  }
}

}  // namespace

int main() {
  textio::openUnit(7, "callvorel.out", "UNKNOWN");
  textio::openUnit(8, "callvorel.outS_j", "UNKNOWN");
  for (;;)
    follow(textio::readRecord(textio::kDefaultUnit));
}
