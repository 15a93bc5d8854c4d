// Sessions whose every byte follows from the prompts and the record layouts alone: the ways
// through the dialogue, the ways it ends, and files left by an earlier run.
#include <gtest/gtest.h>

#include <string>

#include "dialogue_records.hpp"
#include "session.hpp"

namespace e2e {
namespace {

// The expectation is filled by position: standard output, standard error, report file, amplitude
// file, exit status.
struct SessionCase {
  const char* name;
  std::string input;
  Expected want;
};

void runCases(const std::vector<SessionCase>& cases) {
  for (const SessionCase& c : cases) {
    // Each case has its own directory, so files from one session cannot pass for the output of the
    // next.
    testing_support::ScratchDir dir;
    expectOutcome(c.name, c.want, runSession(dir.path(), c.input));
  }
}

TEST(DialogueSessions, WaysToTheNormalEnd) {
  runCases({
      {"stop at the first index", "1.0\n0\n(0,0)\n", {kMedium + kMode + kIndex, "", "", "", 0}},
      {"input mode 5 asks for epsilon; (-4,0) has the root (0,2)",
       "1.0\n5\n(-4,0)\n",
       {kMedium + kMode + kEpsilon, "", "", "", 0}},
      {"input mode -2 asks for the index; a negative real part stops",
       "1\n-2\n(-1.5,0.1)\n",
       {kMedium + kMode + kIndex, "", "", "", 0}},
      {"invalid menu answers, then back to the index question, (0,5) stops",
       "1.0\n0\n(1.5,0.0)\n3\n12345\n-1\n0\n(0,5)\n",
       {kMedium + kMode + kIndex + kIndexRecord + kIndex,
        kMenu + "   3  is invalid entry\r\n" + kMenu + "   12345  is invalid entry\r\n" + kMenu +
            "  -1  is invalid entry\r\n" + kMenu,
        kIndexRecord, "", 0}},
      {"a real part that is not a number goes on",
       "1.0\n0\n(nan,0)\n0\n(0,0)\n",
       {kMedium + kMode + kIndex + " Complex refractive index=       NaN +       NaN*i\r\n" +
            kIndex,
        kMenu, " Complex refractive index=       NaN +       NaN*i\r\n", "", 0}},
      {"epsilon (-3,-4) gives the index (1,-2); the relative index divides by the medium",
       "2.0\n1\n(-3,-4)\n0\n(0,0)\n",
       {kMedium + kMode + kEpsilon + " Complex refractive index= 5.000E-01 +-1.000E+00*i\r\n" +
            kEpsilon,
        kMenu, " Complex refractive index= 5.000E-01 +-1.000E+00*i\r\n", "", 0}},
  });
}

TEST(DialogueSessions, InfiniteSizeParameterHitsTheSeriesLimit) {
  // lambda = 0 makes x infinite; |m x| of (inf, inf) is the default NaN, whose sign bit is set.
  const std::string size = " radius= 1.0000E+00 lambda= 0.0000E+00 x=        INF\r\n";
  // The index (3.0,0.5) divided by the medium's 2.0 gives (1.5,0.25).
  const std::string index = " Complex refractive index= 1.500E+00 + 2.500E-01*i\r\n";
  // The size record reaches the console and both files before the series limit ends the run with
  // status 1, so the amplitude file holds that record alone.
  runCases(
      {{"wavelength 0",
        "2.0\n0\n(3.0,0.5)\n2\n1.0\n0\n5\n",
        {kMedium + kMode + kIndex + index + kRadius + kWavelength + kNang + size,
         kMenu + " Error: NMX &gt; NMXX=  150000  for |m|x= -NaN\r\n", index + size, size, 1}}});
}

TEST(DialogueSessions, ReadFailuresEndWithTheReport) {
  // Each session keeps the prompts written up to the failed read, and the report goes to standard
  // error with status 255. The unfinished "(0,0)" shows the difference a line feed makes: with
  // one, the same text is the normal stop with status 0.
  runCases({
      {"end of input inside a complex value",
       "1.0\n0\n(1.5,\n",
       {kMedium + kMode + kIndex, kEndOfInput, "", "", 255}},
      {"a last line without a line feed is lost",
       "1.0\n0\n(0,0)",
       {kMedium + kMode + kIndex, kEndOfInput, "", "", 255}},
      {"no input at all", "", {kMedium, kEndOfInput, "", "", 255}},
      {"an integer typed with a point", "1.0\n2.0\n", {kMedium + kMode, kIllegal, "", "", 255}},
      {"a real with a letter", "1.0x\n", {kMedium, kIllegal, "", "", 255}},
      {"the real part of (1.5) takes the parenthesis",
       "1.0\n0\n(1.5)\n)\n",
       {kMedium + kMode + kIndex, kIllegal, "", "", 255}},
  });
}

TEST(DialogueSessions, LineEndsTabsAndBlankLinesReadAlike) {
  const std::string source = (testing_support::testDataPath() / "golden" / "one-case-x5").string();
  Expected want;
  want.out = testing_support::readFile(source + "/stdout");
  want.err = testing_support::readFile(source + "/stderr");
  want.report = testing_support::readFile(source + "/callvorel.out");
  want.amplitudes = testing_support::readFile(source + "/callvorel.outS_j");
  testing_support::ScratchDir dir;
  // The answers are those of the stored session, only spaced differently. In "3 7 9" just the
  // first number is taken; were the 7 kept, it would be read as the next x in place of the 0.
  expectOutcome("CR LF, tabs and empty lines", want,
                runSession(dir.path(),
                           "1.0\r\n\t0\r\n\r\n \t(1.5,\t0.0)\r\n1\r\n  \t\r\n5.0\r\n3 7 9\r\n0\r\n"
                           "(0,0)\r\n"));
}

TEST(DialogueSessions, FilesFromAnEarlierRun) {
  // The old contents are far longer than one index record, so a file that was overwritten without
  // being cut would still show its old tail.
  const std::string oldReport(20000, 'r'), oldAmplitudes(9000, 'a');
  struct {
    const char* name;
    std::string input;
    std::string report, amplitudes;
  } cases[] = {
      {"a run with no records keeps both files", "1.0\n0\n(0,0)\n", oldReport, oldAmplitudes},
      {"a run with only index records cuts the report file and keeps the other",
       "1.0\n0\n(1.5,0.0)\n0\n(0,0)\n", kIndexRecord, oldAmplitudes},
  };
  for (const auto& c : cases) {
    testing_support::ScratchDir dir;
    testing_support::writeFile(dir.path() / "callvorel.out", oldReport);
    testing_support::writeFile(dir.path() / "callvorel.outS_j", oldAmplitudes);
    const Outcome got = runSession(dir.path(), c.input);
    EXPECT_EQ(got.run.status, 0) << c.name;
    // Comparing inside EXPECT_TRUE keeps thousands of filler characters out of a failure message.
    EXPECT_TRUE(got.report == c.report) << c.name;
    EXPECT_TRUE(got.amplitudes == c.amplitudes) << c.name;
  }
}

}  // namespace
}  // namespace e2e
