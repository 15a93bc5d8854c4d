#include "textio/format_spec.hpp"
#include "textio/formatted_write.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using textio::Descriptor;
using textio::DescriptorKind;
using textio::FormatSpec;
using textio::FormatSpecError;
using textio::FormattedWrite;
using textio::parseFormatSpec;

// The stored texts of the report records.
constexpr const char* kIndexFormat = "6012(' Complex refractive index=',1PE10.3,' +',E10.3,'*i')";
constexpr const char* kSizeFormat = "6013(' radius=',1PE11.4,' lambda=',E11.4,' x=',E11.4)";
constexpr const char* kEfficiencyFormat =
    "6065(/,'Qext=',1PE11.4,' Qsca=',E11.4,' Qabs=',E11.4,' &lt;cos&gt;=',E11.4,/,17X,'Qbk =',"
    "E11.4)";
constexpr const char* kTableHeaderFormat =
    "6017(2X,'theta',7X,'S11',9X,'S12=S21',7X,'S33=S44',6X,   'S34=-S43',7X,'P')";
constexpr const char* kAmplitudeHeaderFormat =
    "8017(2X,'theta','  --------- S_1 ----------',                  '  --------- S_2 "
    "----------',                  ' --  S_11 --',                  '    -pol.')";
constexpr const char* kTableRowFormat =
    "6075(1X,F6.2,2X,1PE12.5,2X,E12.5,2X,E12.5,2X,E12.5,0PF9.5)";
constexpr const char* kAmplitudeRowFormat = "8075(1X,F6.2,1P4E13.5,1PE12.5,0PF9.4)";

std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// A compact rendering of the descriptors, for comparing whole parsed forms.
std::string describe(const FormatSpec& spec) {
  std::string out;
  for (const Descriptor& d : spec.descriptors) {
    if (!out.empty()) out += ' ';
    switch (d.kind) {
      case DescriptorKind::Literal:
        out += "'" + d.text + "'";
        break;
      case DescriptorKind::Skip:
        out += std::to_string(d.count) + "X";
        break;
      case DescriptorKind::RecordEnd:
        out += "/";
        break;
      case DescriptorKind::Scale:
        out += std::to_string(d.scale) + "P";
        break;
      case DescriptorKind::EField:
      case DescriptorKind::FField:
        if (d.count != 1) out += std::to_string(d.count);
        out += d.kind == DescriptorKind::EField ? "E" : "F";
        out += std::to_string(d.width) + "." + std::to_string(d.digits);
        if (d.kind == DescriptorKind::EField && d.exponentDigits != 2) {
          out += "E" + std::to_string(d.exponentDigits);
        }
        break;
    }
  }
  return out;
}

std::vector<std::string> run(const char* text, std::initializer_list<float> values) {
  const FormatSpec spec = parseFormatSpec(text);
  FormattedWrite write(spec);
  for (float v : values)
    write.putReal(v);
  return write.finish();
}

TEST(ParseFormatSpec, ReportTextsGiveTheirDescriptors) {
  EXPECT_EQ(describe(parseFormatSpec(kTableRowFormat)),
            "1X F6.2 2X 1P E12.5 2X E12.5 2X E12.5 2X E12.5 0P F9.5");
  EXPECT_EQ(describe(parseFormatSpec(kAmplitudeRowFormat)), "1X F6.2 1P 4E13.5 1P E12.5 0P F9.4");
  EXPECT_EQ(describe(parseFormatSpec(kEfficiencyFormat)),
            "/ 'Qext=' 1P E11.4 ' Qsca=' E11.4 ' Qabs=' E11.4 ' &lt;cos&gt;=' E11.4 / 17X "
            "'Qbk =' E11.4");
  EXPECT_EQ(describe(parseFormatSpec(kIndexFormat)),
            "' Complex refractive index=' 1P E10.3 ' +' E10.3 '*i'");
  EXPECT_EQ(describe(parseFormatSpec(kSizeFormat)),
            "' radius=' 1P E11.4 ' lambda=' E11.4 ' x=' E11.4");
}

TEST(ParseFormatSpec, BlanksCaseSlashesDoubledApostrophesAndExponentDigits) {
  EXPECT_EQ(describe(parseFormatSpec(" 7 ( 1pe10.3 , 2x, 'it''s' / 'b' //, e12.5e3, +1P, f6.2 ) ")),
            "1P E10.3 2X 'it's' / 'b' / / E12.5E3 1P F6.2");
  EXPECT_EQ(describe(parseFormatSpec("5(1 7X,' a b ')")), "17X ' a b '");
  EXPECT_TRUE(parseFormatSpec("5()").descriptors.empty());
}

TEST(ParseFormatSpec, AnXWithoutCountSkipsOneColumn) {
  EXPECT_EQ(describe(parseFormatSpec("9(X,'a', x ,1PE10.3,X)")), "1X 'a' 1X 1P E10.3 1X");
  EXPECT_EQ(run("9('a',X,'b')", {}), (std::vector<std::string>{"a b"}));
}

TEST(ParseFormatSpec, TheLabelIsAnyRunOfDigitsAndBlanks) {
  for (const char* text : {"(1X,'a')", "0(1X,'a')", "123456(1X,'a')", " 60 12 (1X,'a')"}) {
    EXPECT_EQ(describe(parseFormatSpec(text)), "1X 'a'") << text;
  }
}

struct Rejection {
  const char* text;
  const char* reason;  // a part of the message that names the fault
};

TEST(ParseFormatSpec, RejectsMalformedTextsWithAReason) {
  const Rejection cases[] = {
      {"", "expected '('"},
      {"6012 x", "expected '('"},
      {"6012", "expected '('"},
      {"6012 1X)", "expected '('"},
      {"6012(1X", "missing ')'"},
      {"6012(1X,", "missing ')'"},
      {"6012(1X))", "text after the closing parenthesis"},
      {"6012(1X) 5", "text after the closing parenthesis"},
      {"6012('abc)", "unterminated literal"},
      {"6012(I5)", "unknown edit descriptor 'I'"},
      {"6012(2A5)", "unknown edit descriptor 'A'"},
      {"6012(D11.4)", "unknown edit descriptor 'D'"},
      {"6012(E11)", "missing '.d'"},
      {"6012(E.4)", "missing field width"},
      {"6012(F6.)", "missing digit count"},
      {"6012(E0.4)", "field width must be at least 1"},
      {"6012(E32768.4)", "field width above 32767"},
      {"6012(0E11.4)", "repeat count must be at least 1"},
      {"6012(32768E11.4)", "count above 32767"},
      {"6012(E11.4E)", "missing exponent digit count"},
      {"6012(E11.4E0)", "exponent digit count must be at least 1"},
      {"6012(0X)", "skip count must be at least 1"},
      {"6012(P)", "missing scale factor"},
      {"6012(-1PE11.4)", "negative scale factors"},
      {"6012(+1)", "scale factor kP"},
      {"6012(1P2X)", "only an E or F field may follow kP directly"},
      {"6012((1X))", "inner parentheses"},
      {"6012(2(1X))", "inner parentheses"},
      {"6012(1X,,2X)", "empty item"},
      {"6012(,1X)", "empty item"},
      {"6012(1X,)", "missing item after ','"},
      {"6012(1X 2X)", "expected ',' or ')'"},
      {"6012(2'ab')", "a literal takes no repeat count"},
      {"6012(2/)", "a record end takes no repeat count"},
      {"6012(3)", "count without an edit descriptor"},
  };
  for (const Rejection& c : cases) {
    try {
      parseFormatSpec(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const FormatSpecError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.text << " -> " << message;
      EXPECT_NE(message.find(c.text), std::string::npos) << message;
    }
  }
}

// The records of the report texts, laid out by hand from their column tables.

TEST(FormattedWrite, IndexRecord) {
  const FormatSpec spec = parseFormatSpec(kIndexFormat);
  for (const auto& [re, im, expected] :
       {std::tuple{1.5f, 0.0f, " Complex refractive index= 1.500E+00 + 0.000E+00*i"},
        std::tuple{1.33f, -0.01f, " Complex refractive index= 1.330E+00 +-1.000E-02*i"}}) {
    FormattedWrite write(spec);
    write.putComplex(re, im);
    const std::vector<std::string>& records = write.finish();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0], expected);
    EXPECT_EQ(records[0].size(), 50U);
  }
}

TEST(FormattedWrite, SizeRecord) {
  const auto records = run(kSizeFormat, {0.5f, 0.6328f, 1000.0f});
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0], " radius= 5.0000E-01 lambda= 6.3280E-01 x= 1.0000E+03");
  EXPECT_EQ(records[0].size(), 52U);
}

TEST(FormattedWrite, EfficiencyRecordsBeginWithAnEmptyOne) {
  const auto records = run(kEfficiencyFormat, {2.0f, 1.5f, -0.5f, 0.25f, 1.0e-3f});
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[0], "");
  EXPECT_EQ(records[1],
            "Qext= 2.0000E+00 Qsca= 1.5000E+00 Qabs=-5.0000E-01 &lt;cos&gt;= 2.5000E-01");
  EXPECT_EQ(records[1].size(), 74U);
  // "Qbk =" and its field stand under "Qsca=" and its field.
  EXPECT_EQ(records[2], blanks(17) + "Qbk = 1.0000E-03");
  EXPECT_EQ(records[2].size(), 33U);
  EXPECT_EQ(records[2].find("Qbk ="), records[1].find("Qsca="));
}

TEST(FormattedWrite, HeadersWithoutValues) {
  const auto table = run(kTableHeaderFormat, {});
  ASSERT_EQ(table.size(), 1U);
  EXPECT_EQ(table[0], blanks(2) + "theta" + blanks(7) + "S11" + blanks(9) + "S12=S21" + blanks(7) +
                          "S33=S44" + blanks(6) + "S34=-S43" + blanks(7) + "P");
  EXPECT_EQ(table[0].size(), 69U);

  const auto amplitude = run(kAmplitudeHeaderFormat, {});
  ASSERT_EQ(amplitude.size(), 1U);
  EXPECT_EQ(amplitude[0],
            "  theta  --------- S_1 ----------  --------- S_2 ---------- --  S_11 "
            "--    -pol.");
  EXPECT_EQ(amplitude[0].size(), 80U);
}

TEST(FormattedWrite, TableRows) {
  const float nan = std::bit_cast<float>(std::uint32_t{0x7FC00000});
  const auto row = run(kTableRowFormat, {90.0f, 3.75f, 0.5f, -1.125f, 2.5e-3f, -0.125f});
  ASSERT_EQ(row.size(), 1U);
  EXPECT_EQ(row[0], std::string(" ") + " 90.00" + "  " + " 3.75000E+00" + "  " + " 5.00000E-01" +
                        "  " + "-1.12500E+00" + "  " + " 2.50000E-03" + " -0.12500");
  EXPECT_EQ(row[0].size(), 72U);

  // 180.00 fills its field; a negative zero shows as zero; P unscaled after 0P.
  const auto last = run(kTableRowFormat, {180.0f, 0.0f, -0.0f, -1.0e30f, 1.0f, nan});
  ASSERT_EQ(last.size(), 1U);
  EXPECT_EQ(last[0], std::string(" ") + "180.00" + "  " + " 0.00000E+00" + "  " + " 0.00000E+00" +
                         "  " + "-1.00000E+30" + "  " + " 1.00000E+00" + "      NaN");
}

TEST(FormattedWrite, AmplitudeRowsTakeComplexValuesInPairs) {
  const float negativeNaN = std::bit_cast<float>(std::uint32_t{0xFFC00000});
  for (const auto& [minusP, last] :
       {std::pair{-0.0163f, "  -0.0163"}, std::pair{negativeNaN, "     -NaN"}}) {
    const FormatSpec spec = parseFormatSpec(kAmplitudeRowFormat);
    FormattedWrite write(spec);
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

TEST(FormattedWrite, ScaleFactorHoldsAcrossARestartAndStartsAtZeroInEveryWrite) {
  const FormatSpec spec = parseFormatSpec("9(F6.2,1PE10.3)");
  FormattedWrite first(spec);
  for (float v : {1.5f, 2.0f, 1.5f, 2.0f})
    first.putReal(v);
  // The restart ends the first record; the F6.2 of the second record is scaled by 1P.
  EXPECT_EQ(first.finish(), (std::vector<std::string>{"  1.50 2.000E+00", " 15.00 2.000E+00"}));

  FormattedWrite second(spec);
  second.putReal(1.5f);
  EXPECT_EQ(second.finish(), (std::vector<std::string>{"  1.50"}));
}

TEST(FormattedWrite, SkipsMoveThePositionWithoutLengtheningTheRecord) {
  EXPECT_EQ(run("9(F6.2,5X)", {1.0f}), (std::vector<std::string>{"  1.00"}));
  EXPECT_EQ(run("9('abc',5X,'d')", {}), (std::vector<std::string>{"abc     d"}));
  EXPECT_EQ(run("9(/)", {}), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(run("9()", {}), (std::vector<std::string>{""}));
}

TEST(FormattedWrite, FieldsThatDoNotFitAndSpecialValuesKeepTheirColumns) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* format;
    std::vector<float> values;
    const char* record;
  };
  const std::vector<Case> cases = {
      {"9(F4.1,'|',E7.3,'|',F3.0)", {1000.0f, 1.0f, -5.0f}, "****|*******|-5."},
      {"9(2X,F4.1,E8.3)", {1000.0f, 1.0f}, "  ****.100E+01"},
      {"9(F5.1,1X,E9.2,F2.1)", {-inf, inf, 1.0f}, " -INF       INF**"},
  };
  for (const Case& c : cases) {
    const FormatSpec spec = parseFormatSpec(c.format);
    FormattedWrite write(spec);
    for (float v : c.values)
      write.putReal(v);
    EXPECT_EQ(write.finish(), (std::vector<std::string>{c.record})) << c.format;
  }
}

TEST(FormattedWrite, FinishStopsAtTheNextDataDescriptor) {
  EXPECT_EQ(run("9('a',F6.2,'b')", {}), (std::vector<std::string>{"a"}));
  EXPECT_EQ(run("9('a',2F6.2,'b')", {1.0f}), (std::vector<std::string>{"a  1.00"}));
}

TEST(FormattedWrite, AValueForAFormatWithoutDataDescriptorsIsAnError) {
  const FormatSpec spec = parseFormatSpec("9('a')");
  FormattedWrite write(spec);
  EXPECT_THROW(write.putReal(1.0f), std::logic_error);
}

}  // namespace
