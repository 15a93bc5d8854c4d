// The former name of <callvorel/scatter.hpp>, kept so that callers that include it go on building:
// it includes that header and declares nothing else. New code includes <callvorel/scatter.hpp>
// (binary32, the program's arithmetic) and <callvorel/scatter64.hpp> (binary64).
#pragma once

#include "callvorel/cxx20_required.hpp"

#include "callvorel/scatter.hpp"
