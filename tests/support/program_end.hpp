// The end of the program as the tests and the fuzz targets see it: the exception their exit hook
// throws in place of the process exit, and the reports of the two failed reads.
#pragma once

#include <string_view>

namespace testing_support {

// Thrown by the exit hook that tests and fuzz targets install in place of the process exit.
struct ProgramEnd {
  int status;
};

[[noreturn]] inline void throwProgramEnd(int status) {
  throw ProgramEnd{status};
}

// The run-time error reports of a read, as they appear on standard error.
inline constexpr std::string_view kEndOfFileReport =
    "? Run-time error:\r\n? Attempt to read past end of file\r\n? READ(UNIT=*,...\n";
inline constexpr std::string_view kIllegalCharacterReport =
    "? Run-time error:\r\n? Illegal character in numeric input\r\n? READ(UNIT=*,...\n";

}  // namespace testing_support
