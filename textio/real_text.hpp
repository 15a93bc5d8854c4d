// The text of a real value in numeric input: whether it may stand there, and its binary64 value.
#pragma once

#include <string_view>

namespace textio {

// The check and the conversion of a real's text (also used for each part of a complex value).
bool isValidRealText(std::string_view text);
double convertRealText(std::string_view text);

}  // namespace textio
