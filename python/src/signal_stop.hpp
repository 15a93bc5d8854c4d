// Ctrl-C during a batch: the library's batch, run without the interpreter lock, asks every few
// milliseconds whether a signal has arrived; the signal's Python handler runs then, and what it
// raises (KeyboardInterrupt for SIGINT) is raised by the call once the spheres under way are done.
#pragma once

#include <pybind11/pybind11.h>

#include <callvorel/vorel.hpp>

// Runs batch(stop) with the interpreter lock released; stop takes the lock for a moment to run
// the handlers of signals that arrived. Raises the handler's exception when one stopped the batch.
template <class Batch>
void runInterruptibly(const Batch& batch);

// A stop request that runs the pending signal handlers; true when one raised. Called with the
// lock released.
callvorel::StopRequest signalStop();

// Raises the exception of the signal handler that stopped a batch (the lock held).
[[noreturn]] void raiseSignalException();

template <class Batch>
void runInterruptibly(const Batch& batch) {
  const callvorel::StopRequest stop = signalStop();
  try {
    pybind11::gil_scoped_release unlocked;
    batch(stop);
  } catch (const callvorel::BatchStopped&) {
    raiseSignalException();
  }
}
