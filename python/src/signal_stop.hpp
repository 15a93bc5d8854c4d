// Ctrl-C during a batch: the library's batch, run without the interpreter lock, asks every few
// milliseconds whether a signal has arrived; the signal's Python handler runs then, and what it
// raises (KeyboardInterrupt for SIGINT) is raised by the call once the spheres under way are done.
#pragma once

#include <pybind11/pybind11.h>

#include <callvorel/scatter.hpp>

// A stop request that runs the pending signal handlers; true when one raised, or when the
// interpreter is ending. Called with the lock released. Empty on a thread other than the
// interpreter's main thread, where no handler runs. Made with the lock held.
callvorel::StopRequest signalStop();

// Raises the exception of the signal handler that stopped a batch (the lock held).
[[noreturn]] void raiseSignalException();

// Where the interpreter is ending, a thread that would take the lock again is ended by it, which
// a C++ frame cannot survive: such a thread waits here for the process's end instead. Declared
// after the lock's release, so that it runs before the lock is taken again.
struct ParkedAtTheEnd {
  ParkedAtTheEnd() = default;
  ParkedAtTheEnd(const ParkedAtTheEnd&) = delete;
  ParkedAtTheEnd& operator=(const ParkedAtTheEnd&) = delete;
  ~ParkedAtTheEnd();
};

// Runs batch(stop) with the interpreter lock released; stop takes the lock for a moment to run
// the handlers of signals that arrived. Raises the handler's exception when one stopped the batch.
template <class Batch>
void runInterruptibly(const Batch& batch) {
  const callvorel::StopRequest stop = signalStop();
  try {
    const pybind11::gil_scoped_release unlocked;
    const ParkedAtTheEnd parked;
    batch(stop);
  } catch (const callvorel::BatchStopped&) {
    raiseSignalException();
  }
}
