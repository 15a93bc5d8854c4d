// Free-form records: the prompts and messages the program writes without a format, and the
// values typed at its questions. For callers that do both.
#pragma once

#include "textio/free_form_read.hpp"
#include "textio/free_form_write.hpp"
