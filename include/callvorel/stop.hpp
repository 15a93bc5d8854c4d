// callvorel: the stop request of a batch or of a long computation, and the exception that reports
// a stop (BatchStopped, <callvorel/exceptions.hpp>). Included by <callvorel/scatter.hpp>.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <functional>

#include "callvorel/exceptions.hpp"

namespace callvorel {

// A way to stop a batch: called on the thread that called the batch function, between the
// spheres it computes itself and while it waits for the others, about every 20 ms (and not at all
// for a batch that ends sooner). When it returns true, the spheres under way finish, no further
// sphere starts, and the batch function throws BatchStopped. It must not call the library; when it
// throws, the batch ends the same way with its exception (and when it ends the calling thread, as
// pthread_exit does, the batch's other threads finish their spheres before the thread's stack
// goes). For a std::stop_token t: [t] { return t.stop_requested(); }. Empty: the batch runs to its
// end.
using StopRequest = std::function<bool()>;

}  // namespace callvorel
