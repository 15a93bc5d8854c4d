// The text of a real value in numeric input: whether it may stand there, and its binary64 value.
#pragma once

#include <string_view>

namespace textio {

// A real's text read in one pass (also each part of a complex value).
struct RealText {
  // Whether the text may stand in numeric input: an optional "+" or "-", then "I" or "N" (either
  // case) and anything after it; or digits with at most one point, an optional exponent letter
  // ("E", "D" or "Q", either case), an optional sign and digits, where a sign alone also starts
  // the exponent and a letter's digits may be followed by one sign and digits more. "1.5E-3",
  // "1.5-3", "E5", "." and "+" are valid; "1.5.2", "1.5E3.0" and "1.5-E3" are not.
  bool valid;
  // The value of the number the text begins with: the significant digits that fit in 64 bits,
  // cut to 53 bits, scaled by powers of ten in rounded binary64 steps; infinity for "I", a NaN
  // with every fraction bit set for "N"; the sign applied. Blanks and tabs before the number are
  // passed over (they make the text invalid).
  double value;
};

RealText parseRealText(std::string_view text);

}  // namespace textio
