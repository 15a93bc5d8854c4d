// The scattering routine of the program: its limits, which stop the program, then the computation
// and the hand-over of the results in the program's arrays.
#include "driver/vorel.hpp"

#include "scattering/consumers/angle_count.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "textio/free_form.hpp"
#include "textio/termination.hpp"

namespace driver {
namespace {

[[noreturn]] void stopForAngleLimit() {
  textio::stopProgram("***Error: NANG &gt; MXNANG in vorel", textio::StopKind::LimitStop);
}

[[noreturn]] void stopForSeriesLimit(double modulusMx) {
  using textio::FreeFormItem;
  textio::writeFreeForm(textio::kErrorUnit,
                        {FreeFormItem::Text("Error: NMX &gt; NMXX="), FreeFormItem::Integer(NMXX),
                         FreeFormItem::Text(" for |m|x="), FreeFormItem::Real(modulusMx)});
  textio::stopProgram(" ", textio::StopKind::LimitStop);
}

}  // namespace

void vorel(const float& x, const Complex32& m, std::int32_t& NANG, AmplitudeArray& S_1,
           AmplitudeArray& S_2, float& Qext, float& Qsca, float& Qbk, float& g) {
  // The angle limit, before anything else.
  if (scattering::nangBeyondLimit(NANG)) stopForAngleLimit();

  // At least the angles 0, 90 and 180 degrees; then the series limit.
  const scattering::SphereSize size = scattering::sphereSize(x, m, NANG);
  NANG = size.nang;
  if (size.length.exceedsLimit) stopForSeriesLimit(size.modulusMx);

  const std::unique_ptr<scattering::CallStorage> storage = scattering::makeCallStorage();
  const scattering::Efficiencies e = scattering::computeSphere(x, m, size, *storage);
  Qsca = e.Qsca;
  g = e.g;
  Qext = e.Qext;
  Qbk = e.Qbk;
  const std::int32_t angles = scattering::resultAngleCount(size.nang);
  for (std::int32_t j = 0; j < angles; ++j) {
    S_1[j] = scattering::amplitudeS1(*storage, j);
    S_2[j] = scattering::amplitudeS2(*storage, j);
  }
}

}  // namespace driver
