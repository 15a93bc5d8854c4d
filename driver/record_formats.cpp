/*
 * Maps each RecordFormat to its stored layout text or to the parsed form of that text, with the
 * enumerator's value as the index into both arrays.
 */
#include "driver/record_formats.hpp"

#include <array>
#include <iterator>

namespace driver {
namespace {

// In the order of RecordFormat.
constexpr std::string_view kFormatTexts[] = {
    "6012(' Complex refractive index=',1PE10.3,' +',E10.3,'*i')",
    "6013(' radius=',1PE11.4,' lambda=',E11.4,' x=',E11.4)",
    "6065(/,'Qext=',1PE11.4,' Qsca=',E11.4,' Qabs=',E11.4,' &lt;cos&gt;=',E11.4,/,17X,'Qbk =',"
    "E11.4)",
    "6017(2X,'theta',7X,'S11',9X,'S12=S21',7X,'S33=S44',6X,   'S34=-S43',7X,'P')",
    "8017(2X,'theta','  --------- S_1 ----------',                  '  --------- S_2 ----------',"
    "                  ' --  S_11 --',                  '    -pol.')",
    "6075(1X,F6.2,2X,1PE12.5,2X,E12.5,2X,E12.5,2X,E12.5,0PF9.5)",
    "8075(1X,F6.2,1P4E13.5,1PE12.5,0PF9.4)",
};
// Only the count is checked here, so a new text must also stand at its enumerator's position.
static_assert(std::size(kFormatTexts) == kFormatCount, "one stored text per record format");

}  // namespace

std::string_view formatText(RecordFormat format) {
  // The index is not range-checked; TableRow, for example, has value 5 and selects the 6075 text.
  return kFormatTexts[static_cast<int>(format)];
}

const textio::FormatSpec& recordFormat(RecordFormat format) {
  // Initialisation of a local static runs once even with concurrent first callers; if parsing
  // throws, the next call starts it again.
  static const std::array<textio::FormatSpec, kFormatCount> parsed = [] {
    std::array<textio::FormatSpec, kFormatCount> specs;
    for (int i = 0; i < kFormatCount; ++i)
      specs[i] = textio::parseFormatSpec(kFormatTexts[i]);
    return specs;
  }();
  return parsed[static_cast<int>(format)];
}

}  // namespace driver
