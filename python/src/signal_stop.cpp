#include <pybind11/pybind11.h>

#include "signal_stop.hpp"

callvorel::StopRequest signalStop() {
  return [] {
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
