#include "signal_stop.hpp"

#include <chrono>
#include <thread>

namespace {

bool interpreterEnding() {
#if PY_VERSION_HEX >= 0x030D0000
  return Py_IsFinalizing() != 0;
#else
  return _Py_IsFinalizing() != 0;
#endif
}

}  // namespace

callvorel::StopRequest signalStop() {
  return [] {
    if (interpreterEnding()) return true;
    const pybind11::gil_scoped_acquire locked;
    return PyErr_CheckSignals() != 0;
  };
}

void raiseSignalException() {
  // The handler's exception is still the thread's error indicator: nothing ran Python code on this
  // thread since the handler.
  if (PyErr_Occurred() != nullptr) throw pybind11::error_already_set();
  throw pybind11::value_error("the batch was stopped");
}

ParkedAtTheEnd::~ParkedAtTheEnd() {
  while (interpreterEnding())
    std::this_thread::sleep_for(std::chrono::hours(1));
}
