// The units of the program: the console, the report file and the amplitude file.
#pragma once

#include <string_view>

#include "textio/unit.hpp"

namespace driver {

// Prompts, answers and the records shown on the screen; writes go to standard output. (The menu
// and the invalid-entry message go to textio::kErrorUnit, standard error.)
inline constexpr textio::Unit kConsole = textio::kDefaultUnit;

// The report file: index, size and efficiency records and the angle table of every case.
inline constexpr textio::Unit kReportFile = 7;
inline constexpr std::string_view kReportFileName = "callvorel.out";
// The amplitude file: per case the size record and the table of S_1 and S_2.
inline constexpr textio::Unit kAmplitudeFile = 8;
inline constexpr std::string_view kAmplitudeFileName = "callvorel.outS_j";

}  // namespace driver
