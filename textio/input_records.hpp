// Standard input as a sequence of records (the reading half of the default unit).
#pragma once

#include <string>

namespace textio {

// The next record of standard input; ends the program at the end of input or on a read error.
const std::string& readStandardInputRecord();

// Drops the unread input and the current record, giving their memory back.
void forgetStandardInput();

}  // namespace textio
