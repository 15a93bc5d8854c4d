// The records the dialogue writes that do not depend on any computed value, as the console and
// the files receive them (each ending in CR LF).
#pragma once

#include <string>

#include "support/program_end.hpp"

namespace e2e {

inline const std::string kMedium = "  Enter (real) refractive index of surrounding medium\r\n";
inline const std::string kMode = "  Wish to enter refr.index or epsilon? (0 or 1)\r\n";
inline const std::string kIndex =
    "  Enter complex refractive index of sphere in form (a,b)   [ (0,0) to stop]\r\n";
inline const std::string kEpsilon =
    "  Enter complex epsilon of sphere in form (a,b) [(0,0) to stop]\r\n";
inline const std::string kMenu =
    "  Enter 0 to change refractive index\r\n"
    "        1 to input x = 2*pi*a/lambda\r\n"
    "        2 to input a and lambda separately\r\n";
inline const std::string kRadius = "  Enter radius (0 to change refr. index)\r\n";
inline const std::string kWavelength = "  Enter wavelength (in vacuo)\r\n";
inline const std::string kNang = "  Enter NANG = number of angles between 0 and 90\r\n";
inline const std::string kEndOfInput{testing_support::kEndOfFileReport};
inline const std::string kIllegal{testing_support::kIllegalCharacterReport};
// The table header 6017 and the amplitude header 8017.
inline const std::string kTableHeader = std::string(2, ' ') + "theta" + std::string(7, ' ') +
                                        "S11" + std::string(9, ' ') + "S12=S21" +
                                        std::string(7, ' ') + "S33=S44" + std::string(6, ' ') +
                                        "S34=-S43" + std::string(7, ' ') + "P\r\n";
inline const std::string kAmplitudeHeader =
    "  theta  --------- S_1 ----------  --------- S_2 ----------"
    " --  S_11 --    -pol.\r\n";
// 6012 for m = (1.5, 0): " Complex refractive index=", E10.3, " +", E10.3, "*i".
inline const std::string kIndexRecord = " Complex refractive index= 1.500E+00 + 0.000E+00*i\r\n";

}  // namespace e2e
