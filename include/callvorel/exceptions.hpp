// callvorel: the exceptions of the library's own, beside the standard ones its functions throw
// (std::invalid_argument for an argument outside its domain, std::bad_alloc for storage that
// cannot be had). Included by <callvorel/scatter.hpp> and every header that throws them.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <stdexcept>

namespace callvorel {

// Thrown when a computation would pass one of its fixed limits (<callvorel/limits.hpp>): in
// binary32 nang > kMaxAngleCount ("nang = 1001 exceeds the largest angle count 1000"), or a
// recurrence longer than kMaxSeriesLength terms (the message names the limit, |m|x and, in a
// batch, the index of the sphere); in binary64 the limits ending in 64, the layers, the field's
// points and the expansion's orders.
class LimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by a computation that its stop request stopped (see StopRequest, <callvorel/stop.hpp>).
class BatchStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace callvorel
