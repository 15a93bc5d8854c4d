// Interrupts: SIGINT, SIGTERM and SIGHUP end the program only at points where it is safe to write
// out the report files. The handler only notes the signal; the reader (before and while it waits
// for input), a console write that waits, the free-form writer and the report, before each group
// of records, look at the note and end the program through endByInterrupt (termination.hpp).
#pragma once

#include <signal.h>

namespace textio {

// Installs the handler for SIGINT, SIGTERM and SIGHUP, without SA_RESTART, so that a blocked read
// or write returns with EINTR. A signal that was ignored when the program started stays ignored
// (as under nohup).
void catchInterrupts();

// Whether catchInterrupts has been called.
bool interruptsCaught();

// The signal that has arrived and not yet been acted on, or 0.
int pendingInterrupt();

// The three signals, for masks.
sigset_t interruptSignals();

}  // namespace textio
