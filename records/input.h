// Record input: a record read (begin_read, one transfer per item, end_read)
// that fills items from one record under a layout, and the step back of a
// file unit by one record. Used by the comparison for the console names and
// the coordinate files.
#pragma once

#include "records/layout.h"
#include "records/units.h"

#include <cstdint>

namespace records {

Status begin_read(std::int32_t unit, const Layout& layout, bool error_branch, bool end_branch);
Status read_integer(std::int32_t& item);
Status read_double(double& item);
Status read_text(char* item, std::size_t length);
Status end_read();

Status step_back(std::int32_t unit);

// Where the next read of a file unit begins in its input stream.
std::uint64_t read_position(std::int32_t unit);

// Ends the run with the failure report of a read of the unit that has no
// branches.
[[noreturn]] void fail_read(std::int32_t unit, Cause cause);

}  // namespace records
