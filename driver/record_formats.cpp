#include "driver/record_formats.hpp"

namespace driver {

#define CALLVOREL_FORMAT(function, text)                                  \
  const textio::FormatSpec& function() {                                  \
    static const textio::FormatSpec spec = textio::parseFormatSpec(text); \
    return spec;                                                          \
  }

CALLVOREL_FORMAT(indexFormat, "6012(' Complex refractive index=',1PE10.3,' +',E10.3,'*i')")
CALLVOREL_FORMAT(sizeFormat, "6013(' radius=',1PE11.4,' lambda=',E11.4,' x=',E11.4)")
CALLVOREL_FORMAT(efficiencyFormat,
                 "6065(/,'Qext=',1PE11.4,' Qsca=',E11.4,' Qabs=',E11.4,' &lt;cos&gt;=',E11.4,/,"
                 "17X,'Qbk =',E11.4)")
CALLVOREL_FORMAT(tableHeaderFormat,
                 "6017(2X,'theta',7X,'S11',9X,'S12=S21',7X,'S33=S44',6X,   'S34=-S43',7X,'P')")
CALLVOREL_FORMAT(amplitudeHeaderFormat,
                 "8017(2X,'theta','  --------- S_1 ----------',                  "
                 "'  --------- S_2 ----------',                  ' --  S_11 --',"
                 "                  '    -pol.')")
CALLVOREL_FORMAT(tableRowFormat, "6075(1X,F6.2,2X,1PE12.5,2X,E12.5,2X,E12.5,2X,E12.5,0PF9.5)")
CALLVOREL_FORMAT(amplitudeRowFormat, "8075(1X,F6.2,1P4E13.5,1PE12.5,0PF9.4)")

#undef CALLVOREL_FORMAT

}  // namespace driver
