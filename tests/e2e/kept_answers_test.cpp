// Sessions on the values the dialogue keeps: null answers ("," or "/") leave the value of the
// question as it was, the sphere's index is kept as the relative index, epsilon as typed, and
// the menu answer until it is answered again. Also the case whose amplitudes are all zero, where
// P is not a number.
#include <gtest/gtest.h>

#include <string>

#include "dialogue_records.hpp"
#include "session.hpp"

namespace e2e {
namespace {

using testing_support::readFile;

const std::string kX = "  Enter x = 2*pi*a/lambda (0 to change refr. index)\r\n";

// The text after the first `from` up to the next `to`.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  EXPECT_NE(start, std::string::npos) << "no " << from;
  const std::size_t begin = start + from.size();
  const std::size_t end = text.find(to, begin);
  EXPECT_NE(end, std::string::npos) << "no " << to;
  return text.substr(begin, end - begin);
}

// From the first size record of a file up to the next one, or to the end.
std::string firstCaseInFile(const std::string& text) {
  const std::string size = " radius=";
  const std::size_t begin = text.find(size);
  EXPECT_NE(begin, std::string::npos);
  const std::size_t end = text.find(size, begin + size.size());
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The records of a reference session's first case, on the console and in both files.
struct FirstCase {
  std::string out, report, amplitudes;
};

FirstCase firstCase(const std::string& session, const std::string& sizePrompts,
                    const std::string& nextPrompt) {
  const std::string source = (testing_support::testDataPath() / "golden" / session).string();
  FirstCase c;
  c.out = between(readFile(source + "/stdout"), sizePrompts + kNang, nextPrompt);
  c.report = firstCaseInFile(readFile(source + "/callvorel.out"));
  c.amplitudes = firstCaseInFile(readFile(source + "/callvorel.outS_j"));
  return c;
}

TEST(KeptAnswers, NullSizeAndCountAnswersRunTheSameCaseAgain) {
  {
    // The x question: "," keeps x and NANG; "/" for the input mode keeps 0.
    const FirstCase c = firstCase("one-case-x5", kX, kX);
    Expected want;
    want.out = kMedium + kMode + kIndex + kIndexRecord + kX + kNang + c.out + kX + kNang + c.out +
               kX + kIndex;
    want.err = kMenu;
    want.report = kIndexRecord + c.report + c.report;
    want.amplitudes = c.amplitudes + c.amplitudes;
    testing_support::ScratchDir dir;
    expectOutcome("x branch", want,
                  runSession(dir.path(), "1.0\n/\n(1.5,0.0)\n1\n5.0\n3\n,\n,\n0\n(0,0)\n"));
  }
  {
    // The radius question: radius, wavelength and NANG all kept, with the menu answer 2.
    const std::string index = " Complex refractive index= 1.165E+00 + 1.504E-03*i\r\n";
    const FirstCase c = firstCase("radius-wavelength-absorbing", kRadius + kWavelength, kRadius);
    Expected want;
    want.out = kMedium + kMode + kIndex + index + kRadius + kWavelength + kNang + c.out + kRadius +
               kWavelength + kNang + c.out + kRadius + kIndex;
    want.err = kMenu;
    want.report = index + c.report + c.report;
    want.amplitudes = c.amplitudes + c.amplitudes;
    testing_support::ScratchDir dir;
    expectOutcome(
        "radius branch", want,
        runSession(dir.path(), "1.33\n0\n(1.55,0.002)\n2\n0.4\n0.55\n10\n,\n/\n  ,\n0\n(0,0)\n"));
  }
}

std::string indexRecord(const std::string& re, const std::string& im) {
  return " Complex refractive index=" + re + " +" + im + "*i\r\n";
}

TEST(KeptAnswers, TheSphereIndexIsKeptAsTheRelativeIndex) {
  // (3,1) / 2 = (1.5, 0.5). A null answer keeps (1.5, 0.5), which is divided again: (0.75, 0.25).
  // "(3.0,)" changes the real part only: (3.0, 0.25) / 2 = (1.5, 0.125). A null menu answer keeps
  // the invalid 7.
  const std::string first = indexRecord(" 1.500E+00", " 5.000E-01");
  const std::string second = indexRecord(" 7.500E-01", " 2.500E-01");
  const std::string third = indexRecord(" 1.500E+00", " 1.250E-01");
  const std::string invalid = "   7  is invalid entry\r\n";
  Expected want;
  want.out = kMedium + kMode + kIndex + first + kIndex + second + kIndex + third + kIndex;
  want.err = kMenu + invalid + kMenu + invalid + kMenu + kMenu + kMenu;
  want.report = first + second + third;
  want.amplitudes = "";
  testing_support::ScratchDir dir;
  expectOutcome("refractive index input", want,
                runSession(dir.path(), "2.0\n0\n(3.0,1.0)\n7\n,\n0\n,\n0\n(3.0,)\n0\n(0,0)\n"));
}

TEST(KeptAnswers, EpsilonIsKeptAsTyped) {
  // epsilon (3,4) has the root (2,1), relative (1, 0.5); a null answer takes the same root again.
  // "(-3," then ")" keeps the imaginary part 4: the root of (-3,4) is (1,2), relative (0.5, 1).
  const std::string first = indexRecord(" 1.000E+00", " 5.000E-01");
  const std::string second = indexRecord(" 5.000E-01", " 1.000E+00");
  Expected want;
  want.out = kMedium + kMode + kEpsilon + first + kEpsilon + first + kEpsilon + second + kEpsilon;
  want.err = kMenu + kMenu + kMenu;
  want.report = first + first + second;
  want.amplitudes = "";
  testing_support::ScratchDir dir;
  expectOutcome("epsilon input", want,
                runSession(dir.path(), "2.0\n1\n(3,4)\n0\n,\n0\n(-3,\n)\n0\n(0,0)\n"));
}

TEST(NotANumber, ZeroAmplitudesGiveNaNInTheTableAndMinusNaNInTheAmplitudeFile) {
  // A negative wavelength makes x negative: no series term, every amplitude (0, 0), Qext, Qsca
  // and Qbk zero and <cos> the default NaN 0/0 (sign bit set). Each row has S11 = S12 = 0, so
  // S12/S11 is that NaN again: P, its negation, shows as NaN, and -P as -NaN.
  const std::string size = " radius= 1.0000E+00 lambda=-1.0000E+00 x=-6.2832E+00\r\n";
  const std::string efficiencies =
      "\r\nQext= 0.0000E+00 Qsca= 0.0000E+00 Qabs= 0.0000E+00 &lt;cos&gt;=       -NaN\r\n" +
      std::string(17, ' ') + "Qbk = 0.0000E+00\r\n";
  const std::string zero12 = " 0.00000E+00", zero13 = "  0.00000E+00";
  std::string rows, amplitudeRows;
  for (const char* theta : {"  0.00", " 90.00", "180.00"}) {
    rows += std::string(" ") + theta;
    for (int i = 0; i < 4; ++i)
      rows += "  " + zero12;
    rows += "      NaN\r\n";
    amplitudeRows +=
        std::string(" ") + theta + zero13 + zero13 + zero13 + zero13 + zero12 + "     -NaN\r\n";
  }
  Expected want;
  want.out = kMedium + kMode + kIndex + kIndexRecord + kRadius + kWavelength + kNang + size +
             efficiencies + kTableHeader + rows + kRadius + kIndex;
  want.err = kMenu;
  want.report = kIndexRecord + size + efficiencies + kTableHeader + rows;
  want.amplitudes = size + kAmplitudeHeader + amplitudeRows;
  testing_support::ScratchDir dir;
  expectOutcome("negative wavelength", want,
                runSession(dir.path(), "1.0\n0\n(1.5,0.0)\n2\n1.0\n-1.0\n2\n0\n(0,0)\n"));
}

}  // namespace
}  // namespace e2e
