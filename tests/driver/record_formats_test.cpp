// The stored format texts of the result records, parsed as the program parses them, and the
// records they lay out, checked against their column tables by hand.
#include "driver/record_formats.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "support/format_testing.hpp"
#include "textio/formatted_write.hpp"

namespace {

using driver::recordFormat;
using driver::RecordFormat;
using testing_support::describe;
using textio::FormatSpec;
using textio::FormattedWrite;

// The count must not be negative, since the cast to std::size_t would turn it into an enormous
// length.
std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// Gives the values to the format one real at a time; an empty list leaves just the literal text,
// which is how the headers are tested. Records with complex values drive FormattedWrite directly
// instead.
std::vector<std::string> run(RecordFormat format, std::initializer_list<float> values) {
  return testing_support::writeRecords(recordFormat(format), values);
}

// Each record format has the stored text of its label, so that no two are swapped.
TEST(RecordFormats, EachFormatHasTheTextOfItsLabel) {
  const std::pair<RecordFormat, std::string_view> labels[] = {
      {RecordFormat::Index, "6012("},           {RecordFormat::Size, "6013("},
      {RecordFormat::Efficiency, "6065("},      {RecordFormat::TableHeader, "6017("},
      {RecordFormat::AmplitudeHeader, "8017("}, {RecordFormat::TableRow, "6075("},
      {RecordFormat::AmplitudeRow, "8075("},
  };
  // Stops the build when a format is added without a row here. It compares counts, so a format
  // listed twice in place of another would still pass.
  static_assert(std::size(labels) == driver::kFormatCount);
  for (const auto& [format, label] : labels) {
    // The opening parenthesis belongs to the prefix, so a longer number that begins with the same
    // digits does not match.
    EXPECT_TRUE(driver::formatText(format).starts_with(label)) << label;
  }
}

TEST(RecordFormats, StoredTextsGiveTheirDescriptors) {
  // The widths add up to the row length checked in TableRows: 1 + 6 + 4 * (2 + 12) + 9 = 72.
  EXPECT_EQ(describe(recordFormat(RecordFormat::TableRow)),
            "1X F6.2 2X 1P E12.5 2X E12.5 2X E12.5 2X E12.5 0P F9.5");
  // Here 1 + 6 + 4 * 13 + 12 + 9 = 80 columns, the length that
  // AmplitudeRowsTakeComplexValuesInPairs expects.
  EXPECT_EQ(describe(recordFormat(RecordFormat::AmplitudeRow)),
            "1X F6.2 1P 4E13.5 1P E12.5 0P F9.4");
  // The 1P stays in force for the later E fields, past the slash too, so Qbk also has one digit
  // before the point.
  EXPECT_EQ(describe(recordFormat(RecordFormat::Efficiency)),
            "/ 'Qext=' 1P E11.4 ' Qsca=' E11.4 ' Qabs=' E11.4 ' &lt;cos&gt;=' E11.4 / 17X "
            "'Qbk =' E11.4");
  EXPECT_EQ(describe(recordFormat(RecordFormat::Index)),
            "' Complex refractive index=' 1P E10.3 ' +' E10.3 '*i'");
  EXPECT_EQ(describe(recordFormat(RecordFormat::Size)),
            "' radius=' 1P E11.4 ' lambda=' E11.4 ' x=' E11.4");
}

TEST(RecordFormats, IndexRecord) {
  const FormatSpec& spec = recordFormat(RecordFormat::Index);
  // The plus sign is literal text, so a negative imaginary part gives "+-": -1.000E-02 fills all
  // ten columns of E10.3, while 0.000E+00 takes nine and leaves a blank.
  for (const auto& [re, im, expected] :
       {std::tuple{1.5f, 0.0f, " Complex refractive index= 1.500E+00 + 0.000E+00*i"},
        std::tuple{1.33f, -0.01f, " Complex refractive index= 1.330E+00 +-1.000E-02*i"}}) {
    FormattedWrite write(spec);
    // One complex value fills two E10.3 fields, real part first: 26 + 10 + 2 + 10 + 2 = 50
    // characters.
    write.putComplex(re, im);
    const std::vector<std::string>& records = write.finish();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0], expected);
    EXPECT_EQ(records[0].size(), 50U);
  }
}

TEST(RecordFormats, SizeRecord) {
  const auto records = run(RecordFormat::Size, {0.5f, 0.6328f, 1000.0f});
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0], " radius= 5.0000E-01 lambda= 6.3280E-01 x= 1.0000E+03");
  EXPECT_EQ(records[0].size(), 52U);
}

TEST(RecordFormats, EfficiencyRecordsBeginWithAnEmptyOne) {
  const auto records = run(RecordFormat::Efficiency, {2.0f, 1.5f, -0.5f, 0.25f, 1.0e-3f});
  // Two slashes make three records; the leading one ends a record before anything is written to
  // it.
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[0], "");
  EXPECT_EQ(records[1],
            "Qext= 2.0000E+00 Qsca= 1.5000E+00 Qabs=-5.0000E-01 &lt;cos&gt;= 2.5000E-01");
  EXPECT_EQ(records[1].size(), 74U);
  // "Qbk =" and its field stand under "Qsca=" and its field.
  EXPECT_EQ(records[2], blanks(17) + "Qbk = 1.0000E-03");
  EXPECT_EQ(records[2].size(), 33U);
  // "Qext=" and its E11.4 field take 16 columns and the blank before "Qsca=" one more, hence the
  // 17X.
  EXPECT_EQ(records[2].find("Qbk ="), records[1].find("Qsca="));
}

TEST(RecordFormats, HeadersWithoutValues) {
  const auto table = run(RecordFormat::TableHeader, {});
  ASSERT_EQ(table.size(), 1U);
  EXPECT_EQ(table[0], blanks(2) + "theta" + blanks(7) + "S11" + blanks(9) + "S12=S21" + blanks(7) +
                          "S33=S44" + blanks(6) + "S34=-S43" + blanks(7) + "P");
  EXPECT_EQ(table[0].size(), 69U);

  const auto amplitude = run(RecordFormat::AmplitudeHeader, {});
  ASSERT_EQ(amplitude.size(), 1U);
  EXPECT_EQ(amplitude[0],
            "  theta  --------- S_1 ----------  --------- S_2 ---------- --  S_11 "
            "--    -pol.");
  EXPECT_EQ(amplitude[0].size(), 80U);
}

TEST(RecordFormats, TableRows) {
  const float nan = std::bit_cast<float>(std::uint32_t{0x7FC00000});
  // Without the 0P before F9.5, the scale factor 1P would still hold and the last value would show
  // as -1.25000, ten times too large.
  const auto row = run(RecordFormat::TableRow, {90.0f, 3.75f, 0.5f, -1.125f, 2.5e-3f, -0.125f});
  ASSERT_EQ(row.size(), 1U);
  EXPECT_EQ(row[0], std::string(" ") + " 90.00" + "  " + " 3.75000E+00" + "  " + " 5.00000E-01" +
                        "  " + "-1.12500E+00" + "  " + " 2.50000E-03" + " -0.12500");
  EXPECT_EQ(row[0].size(), 72U);

  // 180.00 fills its field; a negative zero shows as zero; P unscaled after 0P.
  const auto last = run(RecordFormat::TableRow, {180.0f, 0.0f, -0.0f, -1.0e30f, 1.0f, nan});
  ASSERT_EQ(last.size(), 1U);
  EXPECT_EQ(last[0], std::string(" ") + "180.00" + "  " + " 0.00000E+00" + "  " + " 0.00000E+00" +
                         "  " + "-1.00000E+30" + "  " + " 1.00000E+00" + "      NaN");
}

TEST(RecordFormats, AmplitudeRowsTakeComplexValuesInPairs) {
  // The sign bit is set, and the record shows it: "-NaN" is right-justified in the nine columns of
  // F9.4.
  const float negativeNaN = std::bit_cast<float>(std::uint32_t{0xFFC00000});
  for (const auto& [minusP, last] :
       {std::pair{-0.0163f, "  -0.0163"}, std::pair{negativeNaN, "     -NaN"}}) {
    const FormatSpec& spec = recordFormat(RecordFormat::AmplitudeRow);
    FormattedWrite write(spec);
    // The order of the calls must follow the descriptors: F6.2 takes the angle, the two complex
    // values fill 4E13.5, and the last two reals go to E12.5 and F9.4.
    write.putReal(45.0f);
    write.putComplex(-4.5f, 2.0f);
    write.putComplex(0.0625f, -1.0e-5f);
    write.putReal(20.5f);
    write.putReal(minusP);
    const auto& records = write.finish();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0], std::string(" ") + " 45.00" + " -4.50000E+00" + "  2.00000E+00" +
                              "  6.25000E-02" + " -1.00000E-05" + " 2.05000E+01" + last);
    EXPECT_EQ(records[0].size(), 80U);
  }
}

}  // namespace
