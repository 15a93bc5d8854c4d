// The stored format texts of the result records, parsed together at their first use and kept for
// the whole run.
#pragma once

#include <string_view>

#include "textio/format_spec.hpp"

namespace driver {

// The result records, named by the labels of their format texts.
enum class RecordFormat {
  Index,            // 6012: the relative refractive index
  Size,             // 6013: radius, lambda and x
  Efficiency,       // 6065: Qext, Qsca, Qabs, <cos> and Qbk
  TableHeader,      // 6017
  AmplitudeHeader,  // 8017
  TableRow,         // 6075: theta, S11, S12, S33, S34 and P
  AmplitudeRow,     // 8075: theta, S_1, S_2, S11 and -P
};

// The number of record formats: the last one above and one.
inline constexpr int kFormatCount = static_cast<int>(RecordFormat::AmplitudeRow) + 1;

// The stored text of a format, label included.
std::string_view formatText(RecordFormat format);

const textio::FormatSpec& recordFormat(RecordFormat format);

}  // namespace driver
