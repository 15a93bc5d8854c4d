// The question-and-answer dialogue of the program, from opening the files to the stop.
#pragma once

namespace driver {

// Sets round-to-nearest with subnormal results kept, opens the report and amplitude files, and
// holds the dialogue until a stop or a run-time error ends the program.
[[noreturn]] void runCallvorel();

}  // namespace driver
