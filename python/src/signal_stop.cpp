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

// Whether the calling thread is the interpreter's main thread (the forking one in a child of
// fork), the only one that runs signal handlers.
bool onMainThread() {
  return _PyOS_IsMainThread() != 0;
}

// The caller's time between two waits for the lock, in units of the last wait (see signalStop).
constexpr double kWaitShare = 19.0;

}  // namespace

callvorel::StopRequest signalStop() {
  if (!onMainThread()) return {};  // no handler could run here: the batch is not asked
  // While another Python thread runs, taking the lock waits for its switch interval (5 ms by
  // default), time in which the calling thread computes no sphere: after a wait of w, the lock is
  // not asked for again within kWaitShare * w, which bounds that loss to 1/(1 + kWaitShare) of the
  // caller's time, and the delay of a handler to about kWaitShare switch intervals.
  using Clock = std::chrono::steady_clock;
  return [notBefore = Clock::time_point{}]() mutable {
    if (interpreterEnding()) return true;
    const Clock::time_point asked = Clock::now();
    if (asked < notBefore) return false;
    const pybind11::gil_scoped_acquire locked;
    const Clock::time_point got = Clock::now();
    notBefore = got + std::chrono::duration_cast<Clock::duration>((got - asked) * kWaitShare);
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
