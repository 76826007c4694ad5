// The name of an open whose name is blank: the command-line arguments in
// order, then the blank-name prompt. Private to the record layer; used by
// the open and the set-up. Implemented in blank_name.cpp.
#pragma once

#include "records/status.h"

#include <cstdint>
#include <string>

namespace records {

// The next command-line argument starts again at the first one.
void reset_argument_position();

// The next command-line argument, or the answer to the blank-name prompt.
// Returns done, or the open's status for the end of standard input (-1)
// or a read failure.
Status resolve_blank_name(std::int32_t unit, std::string* name);

}  // namespace records
