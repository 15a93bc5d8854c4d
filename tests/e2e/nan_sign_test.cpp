// The sign printed for NaN follows the operations as written. On x86-64 an operation with a NaN
// operand returns that NaN (the first one when both are NaN), negation flips its sign, the
// absolute value clears it, and an invalid operation gives the default NaN with its sign bit set.
#include <gtest/gtest.h>

#include <string>

#include "dialogue_records.hpp"
#include "session.hpp"

namespace e2e {
namespace {

const std::string kXPrompt = "  Enter x = 2*pi*a/lambda (0 to change refr. index)\r\n";

struct NaNSession {
  const char* name;
  std::string input;
  std::string indexRecord;
  std::string sizePrompts;  // the size questions of the menu choice
  std::string sizeRecord;
};

// When m or x is NaN or zero, every quotient by m x (or by m, or by x) meets 0/0 or a NaN, and
// the NaN of each a_n and b_n traces back to the default NaN through first operands: -NaN. So
// are the amplitude sums, hence Qext = (4/x^2) Re A_1, every part of S_1 and S_2 and the
// per-angle products S11, S12, S33 and S34; P = -(S12/S11) is NaN and the amplitude file's -P
// is -NaN. <cos> = 2G/Q takes the NaN of G (-NaN), Qabs = Qext - Qsca that of Qext. The moduli
// are |L| sqrt(1 + (S/L)^2) with L a NaN: |L| comes first and is +NaN, so Qsca, which sums
// the squared moduli of a_n and b_n, and Qbk = 4 (|A_180|/x)^2 show NaN.
TEST(NaNSign, MediumIndexZeroOrInfiniteAndASizeParameterThatUnderflows) {
  const std::string x1 = " radius= 1.0000E+00 lambda= 6.2832E+00 x= 1.0000E+00\r\n";
  const NaNSession sessions[] = {
      // 1/0 by Smith's method: the ratio 0/0 is the default NaN, and so is each part of m.
      {"medium index 0", "0\n0\n(1.5,0.01)\n1\n1.0\n2\n0\n(0,0)\n",
       " Complex refractive index=      -NaN +      -NaN*i\r\n", kXPrompt, x1},
      // Divided by (inf, 0), m is (0, 0): m x is (0, 0).
      {"medium index inf", "inf\n0\n(1.5,0.01)\n1\n1.0\n2\n0\n(0,0)\n",
       " Complex refractive index= 0.000E+00 + 0.000E+00*i\r\n", kXPrompt, x1},
      // x = (2 pi 1e-30)/1e30 underflows to 0 in binary32: m x is (0, 0) and n/x infinite.
      {"radius 1e-30 and wavelength 1e30", "1.0\n0\n(1.5,0.01)\n2\n1e-30\n1e30\n2\n0\n(0,0)\n",
       " Complex refractive index= 1.500E+00 + 1.000E-02*i\r\n", kRadius + kWavelength,
       " radius= 1.0000E-30 lambda= 1.0000E+30 x= 0.0000E+00\r\n"},
  };
  const std::string efficiencies =
      "\r\nQext=       -NaN Qsca=        NaN Qabs=       -NaN &lt;cos&gt;=       -NaN\r\n" +
      std::string(17, ' ') + "Qbk =        NaN\r\n";
  const std::string minus12(8, ' '), minus13(9, ' ');
  std::string rows, amplitudeRows;
  for (const char* theta : {"  0.00", " 90.00", "180.00"}) {
    rows += std::string(" ") + theta;
    for (int i = 0; i < 4; ++i)
      rows += "  " + minus12 + "-NaN";
    rows += "      NaN\r\n";
    amplitudeRows += std::string(" ") + theta;
    for (int i = 0; i < 4; ++i)
      amplitudeRows += minus13 + "-NaN";
    amplitudeRows += minus12 + "-NaN" + "     -NaN\r\n";
  }
  for (const NaNSession& s : sessions) {
    const std::string results = s.sizeRecord + efficiencies + kTableHeader + rows;
    Expected want;
    want.out = kMedium + kMode + kIndex + s.indexRecord + s.sizePrompts + kNang + results +
               s.sizePrompts.substr(0, s.sizePrompts.find("\r\n") + 2) + kIndex;
    want.err = kMenu;
    want.report = s.indexRecord + results;
    want.amplitudes = s.sizeRecord + kAmplitudeHeader + amplitudeRows;
    testing_support::ScratchDir dir;
    expectOutcome(s.name, want, runSession(dir.path(), s.input));
  }
}

}  // namespace
}  // namespace e2e
