#include "driver/dialogue.hpp"

#include <cstdint>
#include <new>

#include "driver/case_inputs.hpp"
#include "driver/case_run.hpp"
#include "driver/program_units.hpp"
#include "driver/report.hpp"
#include "driver/vorel.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/consumers/angle_count.hpp"
#include "textio/free_form.hpp"
#include "textio/termination.hpp"
#include "textio/unit.hpp"

namespace driver {
namespace {

using textio::FreeFormItem;

// Where the dialogue waits for input.
enum class State { Index, Menu, Dispatch, XSize, RadiusSize, Count };

// The dialogue's values; zero until their first read, and kept by a null answer.
struct Answers {
  float medium = 0;
  std::int32_t mode = 0;
  Complex32 sphere = {0, 0};
  Complex32 epsilon = {0, 0};
  std::int32_t menu = 0;
  float x = 0, radius = 0, lambda = 0;
  std::int32_t NANG = 0;
};

void say(std::initializer_list<FreeFormItem> items) {
  textio::writeFreeForm(kConsole, items);
}
void say(std::string_view text) {
  say({FreeFormItem::Text(text)});
}

// The dialogue itself; runCallvorel guards it.
[[noreturn]] void holdDialogue() {
  scattering::useIeeeArithmetic();
  textio::openUnit(kReportFile, kReportFileName, "UNKNOWN");
  textio::openUnit(kAmplitudeFile, kAmplitudeFileName, "UNKNOWN");

  Answers v;
  CaseResults results;

  say(" Enter (real) refractive index of surrounding medium");
  textio::readFreeForm(kConsole, v.medium);
  say(" Wish to enter refr.index or epsilon? (0 or 1)");
  textio::readFreeForm(kConsole, v.mode);

  State state = State::Index;
  for (;;) {
    switch (state) {
      case State::Index:
        if (v.mode <= 0) {
          say({FreeFormItem::Text(" Enter complex refractive index of sphere in form"),
               FreeFormItem::Text(" (a,b)   [ (0,0) to stop]")});
          textio::readFreeForm(kConsole, v.sphere.re, v.sphere.im);
        } else {
          say({FreeFormItem::Text(" Enter complex epsilon of sphere in form (a,b) "),
               FreeFormItem::Text("[(0,0) to stop]")});
          textio::readFreeForm(kConsole, v.epsilon.re, v.epsilon.im);
          v.sphere = indexFromEpsilon(v.epsilon);
        }
        // The normal end; a real part that is not a number goes on.
        if (v.sphere.re <= 0.0f) textio::stopProgram(" ", textio::StopKind::NormalEnd);
        v.sphere = relativeIndex(v.sphere, v.medium);
        writeIndexRecord(v.sphere);
        state = State::Menu;
        break;

      case State::Menu:
        textio::writeFreeForm(textio::kErrorUnit,
                              {FreeFormItem::Text(" Enter 0 to change refractive index")});
        textio::writeFreeForm(textio::kErrorUnit,
                              {FreeFormItem::Text("       1 to input x = 2*pi*a/lambda")});
        textio::writeFreeForm(textio::kErrorUnit,
                              {FreeFormItem::Text("       2 to input a and lambda separately")});
        textio::readFreeForm(kConsole, v.menu);
        state = State::Dispatch;
        break;

      case State::Dispatch:
        if (v.menu == 0) {
          state = State::Index;
        } else if (v.menu == 1) {
          state = State::XSize;
        } else if (v.menu == 2) {
          state = State::RadiusSize;
        } else {
          textio::writeFreeForm(textio::kErrorUnit, {FreeFormItem::Integer(v.menu),
                                                     FreeFormItem::Text(" is invalid entry")});
          state = State::Menu;
        }
        break;

      case State::XSize:
        say(" Enter x = 2*pi*a/lambda (0 to change refr. index)");
        textio::readFreeForm(kConsole, v.x);
        if (v.x <= 0.0f) {
          state = State::Index;
          break;
        }
        v.radius = v.x;
        v.lambda = lambdaForSizeParameter(v.x);
        state = State::Count;
        break;

      case State::RadiusSize:
        say(" Enter radius (0 to change refr. index)");
        textio::readFreeForm(kConsole, v.radius);
        if (v.radius <= 0.0f) {
          state = State::Index;
          break;
        }
        say(" Enter wavelength (in vacuo)");
        textio::readFreeForm(kConsole, v.lambda);
        v.x = sizeParameter(v.radius, v.medium, v.lambda);
        state = State::Count;
        break;

      case State::Count:
        say(" Enter NANG = number of angles between 0 and 90");
        textio::readFreeForm(kConsole, v.NANG);
        if (scattering::nangBeyondLimit(v.NANG))
          textio::stopProgram("***Error: NANG &gt; MXNANG", textio::StopKind::LimitStop);
        runCase({v.x, v.sphere, v.radius, v.lambda, v.NANG, scattering::gridNang(v.NANG)}, results);
        state = State::Dispatch;
        break;
    }
  }
}

}  // namespace

void runCallvorel() {
  // Memory that cannot be had for a record or for the working storage of a case ends the program
  // with the run-time error report, after the report files are written out. Reads report their
  // own failures; what comes here belongs to the results of a case, which go first to the console.
  try {
    holdDialogue();
  } catch (const std::bad_alloc&) {
    textio::reportRuntimeError({textio::Condition::BufferAllocation}, textio::Operation::Write,
                               kConsole);
  }
}

}  // namespace driver
