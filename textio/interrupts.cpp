/*
 * Keeps the number of the latest caught signal for other code to poll; nothing resets it, so later
 * checks still see it.
 */
#include "textio/interrupts.hpp"

#include <csignal>

namespace textio {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t pendingSignal = 0;
bool caught = false;

extern "C" void noteInterrupt(int signal) {
  pendingSignal = signal;
}

}  // namespace

void catchInterrupts() {
  caught = true;
  struct sigaction note {};
  note.sa_handler = noteInterrupt;
  // While the handler runs for one of these signals, the others are held back, so handlers never
  // nest.
  note.sa_mask = interruptSignals();
  note.sa_flags = 0;  // no SA_RESTART: a waiting read or write comes back with EINTR
  for (int signal : kInterrupts) {
    struct sigaction old {};
    // With a null new action this call only queries; if the query fails, the handler is still
    // installed.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &note, nullptr);
  }
}

bool interruptsCaught() {
  return caught;
}

int pendingInterrupt() {
  return pendingSignal;
}

sigset_t interruptSignals() {
  sigset_t set;
  ::sigemptyset(&set);
  for (int signal : kInterrupts)
    ::sigaddset(&set, signal);
  return set;
}

}  // namespace textio
