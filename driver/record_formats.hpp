// The stored format texts of the result records, each parsed once on first use.
#pragma once

#include "textio/format_spec.hpp"

namespace driver {

const textio::FormatSpec& indexFormat();            // 6012
const textio::FormatSpec& sizeFormat();             // 6013
const textio::FormatSpec& efficiencyFormat();       // 6065
const textio::FormatSpec& tableHeaderFormat();      // 6017
const textio::FormatSpec& amplitudeHeaderFormat();  // 8017
const textio::FormatSpec& tableRowFormat();         // 6075
const textio::FormatSpec& amplitudeRowFormat();     // 8075

}  // namespace driver
