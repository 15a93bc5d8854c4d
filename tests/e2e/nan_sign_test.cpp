// The sign printed for NaN follows the operations as written. On x86-64 an operation with a NaN
// operand returns that NaN (the first one when both are NaN), negation flips its sign, the
// absolute value clears it, and an invalid operation gives the default NaN with its sign bit set.
#include <gtest/gtest.h>

#include <cstddef>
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

// A NaN field of the efficiency records and the size record, by the sign it must show.
enum class Sign { Plus, Minus };
std::string nanField(Sign sign, std::size_t width) {
  const std::string text = sign == Sign::Minus ? "-NaN" : "NaN";
  return std::string(width - text.size(), ' ') + text;
}

// The two efficiency records with every value a NaN of the given sign.
std::string nanEfficiencies(Sign Qext, Sign Qsca, Sign Qabs, Sign g, Sign Qbk) {
  return "\r\nQext=" + nanField(Qext, 11) + " Qsca=" + nanField(Qsca, 11) +
         " Qabs=" + nanField(Qabs, 11) + " &lt;cos&gt;=" + nanField(g, 11) + "\r\n" +
         std::string(17, ' ') + "Qbk =" + nanField(Qbk, 11) + "\r\n";
}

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
      nanEfficiencies(Sign::Minus, Sign::Plus, Sign::Minus, Sign::Minus, Sign::Plus);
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

// Typed NaN or infinite parts of the index, and x a NaN, with NANG = 1 (the case runs with two
// angles, and only the efficiencies are shown). Typed "nan" is +NaN, "-nan" is -NaN.
//  - m = (nan, 0.01): divided by the medium's (1, 0) as (1.5 + 0.01*0, 0.01 - nan*0), m is
//    (+NaN, +NaN), and so is m x. The ratio of n/(m x) is +NaN, its divisor +NaN, so n/(m x) is
//    (+NaN, -(+NaN)) = (+NaN, -NaN) and so is every D_n. D_n/m and m D_n have real part +NaN, so
//    each q = t + n/x has it, and every product and sum with q (q psi_n, q xi_n, the quotient)
//    takes it: a_n = b_n = (+NaN, +NaN), and every sum over them is +NaN. Qbk and Qsca take it
//    through |.|: all five show NaN.
//  - The same with x = 0 (radius 1e-30, wavelength 1e30): psi_n is the default NaN (0/0 - 1),
//    but q's +NaN comes first in q psi_n and q xi_n, so the results stay +NaN.
//  - m = (-nan, 0.01): every sign flips up to the coefficients, a_n = b_n = (-NaN, -NaN). The
//    moduli clear it (Qsca, Qbk show NaN); Qext = (4/x^2) Re A_1 and <cos> = 2G/Q take the NaN of
//    their sums, Qabs = Qext - Qsca that of Qext: -NaN.
//  - m = (inf, 0.01): 0.01 - inf*0 is the default NaN, m = (inf, -NaN); m x = (inf - (-NaN),
//    inf*0 + (-NaN)) = (-NaN, -NaN), and from there on as for (-nan, 0.01).
//  - medium nan, radius -nan: m = (1.5, 0.01)/(nan, 0) = (+NaN, +NaN); x = ((2 pi) (-nan)) nan
//    takes the radius's -NaN (the first operand), and x/lambda keeps it. No series (the estimate
//    is not a number): the sums stay 0, (2/x^2) 0, (4/x^2) 0 and 4 (0/x)^2 take x's -NaN, and
//    <cos> = 0/0 is the default NaN: all five show -NaN.
//  - x = nan typed: lambda = (2 pi x)/x is +NaN; as above with +NaN, except <cos>: -NaN.
TEST(NaNSign, TypedNaNAndInfiniteInputsReachEveryResultInOrder) {
  const std::string x1 = " radius= 1.0000E+00 lambda= 6.2832E+00 x= 1.0000E+00\r\n";
  const std::string x0 = " radius= 1.0000E-30 lambda= 1.0000E+30 x= 0.0000E+00\r\n";
  const std::string nanIndex = " Complex refractive index=       NaN +       NaN*i\r\n";
  const std::string plusAll =
      nanEfficiencies(Sign::Plus, Sign::Plus, Sign::Plus, Sign::Plus, Sign::Plus);
  const std::string minusSums =
      nanEfficiencies(Sign::Minus, Sign::Plus, Sign::Minus, Sign::Minus, Sign::Plus);
  struct Case {
    NaNSession session;
    std::string efficiencies;
  };
  const Case cases[] = {
      {{"m (nan, 0.01)", "1.0\n0\n(nan,0.01)\n1\n1.0\n1\n0\n(0,0)\n", nanIndex, kXPrompt, x1},
       plusAll},
      {{"m (nan, 0.01), x 0", "1.0\n0\n(nan,0.01)\n2\n1e-30\n1e30\n1\n0\n(0,0)\n", nanIndex,
        kRadius + kWavelength, x0},
       plusAll},
      {{"m (-nan, 0.01)", "1.0\n0\n(-nan,0.01)\n1\n1.0\n1\n0\n(0,0)\n",
        " Complex refractive index=      -NaN +      -NaN*i\r\n", kXPrompt, x1},
       minusSums},
      {{"m (inf, 0.01)", "1.0\n0\n(inf,0.01)\n1\n1.0\n1\n0\n(0,0)\n",
        " Complex refractive index=       INF +      -NaN*i\r\n", kXPrompt, x1},
       minusSums},
      {{"medium nan, radius -nan", "nan\n0\n(1.5,0.01)\n2\n-nan\n1.0\n1\n0\n(0,0)\n", nanIndex,
        kRadius + kWavelength,
        " radius=" + nanField(Sign::Minus, 11) +
            " lambda= 1.0000E+00 x=" + nanField(Sign::Minus, 11) + "\r\n"},
       nanEfficiencies(Sign::Minus, Sign::Minus, Sign::Minus, Sign::Minus, Sign::Minus)},
      {{"x nan", "1.0\n0\n(1.5,0.01)\n1\nnan\n1\n0\n(0,0)\n",
        " Complex refractive index= 1.500E+00 + 1.000E-02*i\r\n", kXPrompt,
        " radius=" + nanField(Sign::Plus, 11) + " lambda=" + nanField(Sign::Plus, 11) +
            " x=" + nanField(Sign::Plus, 11) + "\r\n"},
       nanEfficiencies(Sign::Plus, Sign::Plus, Sign::Plus, Sign::Minus, Sign::Plus)},
  };
  for (const Case& c : cases) {
    const NaNSession& s = c.session;
    const std::string results = s.sizeRecord + c.efficiencies;
    Expected want;
    want.out = kMedium + kMode + kIndex + s.indexRecord + s.sizePrompts + kNang + results +
               s.sizePrompts.substr(0, s.sizePrompts.find("\r\n") + 2) + kIndex;
    want.err = kMenu;
    want.report = s.indexRecord + results;
    want.amplitudes = s.sizeRecord;
    testing_support::ScratchDir dir;
    expectOutcome(s.name, want, runSession(dir.path(), s.input));
  }
}

}  // namespace
}  // namespace e2e
