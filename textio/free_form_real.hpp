// The one real item a free-form record carries.
#pragma once

#include <string>

namespace textio {

// The characters of a binary64 value as an item of a free-form record: two blanks (or a blank and
// "-") and 15 significant digits in fixed form, or 16 in exponent form.
std::string freeFormReal(double x);

}  // namespace textio
