// Record input: a record read (begin_read, one transfer per item, end_read)
// that fills items from one record under a layout, the same read as one
// call with its items (read_items, with the layout as an argument or, for a
// layout of the program's own, as a template argument), and the step back
// of a file unit by one record. Used by the comparison for the console
// names and the coordinate files. Implemented in input.cpp; the compiled
// read_items in planned_read.h, included at the end.
#pragma once

#include "records/layout.h"
#include "records/units.h"

#include <cstdint>
#include <span>

namespace records {

Status begin_read(std::int32_t unit, const Layout& layout, bool error_branch, bool end_branch);
Status read_integer(std::int32_t& item);
Status read_double(double& item);
Status read_text(char* item, std::size_t length);
Status end_read();

Status step_back(std::int32_t unit);

// Ends the run with the failure report of a read of the unit that has no
// branches.
[[noreturn]] void fail_read(std::int32_t unit, Cause cause);

// The transfer of each kind of item: an integer, a double, or a character
// item passed as its characters.
inline Status read_item(std::int32_t& item) { return read_integer(item); }
inline Status read_item(double& item) { return read_double(item); }
inline Status read_item(std::span<char> item) { return read_text(item.data(), item.size()); }

// A whole record read: begin_read, the items' transfers in order, end_read.
// Returns the first nonzero status of these, or 0.
template <class... Items>
Status read_items(std::int32_t unit, const Layout& layout, bool error_branch, bool end_branch,
                  Items&&... items) {
    Status s = begin_read(unit, layout, error_branch, end_branch);
    ((s = s == done ? read_item(items) : s), ...);
    return s == done ? end_read() : s;
}

// The same read for a layout of the program's own (a constant): a record
// that lies whole in a file's block and whose fields the plan's scans can
// read, or surely cannot, is read by the layout's record plan, and leaves
// the status, the items, the unit and the statement as the read above
// would. Every other record, and every layout whose items make anything
// but one record of advances and fields, takes the general read. Defined in
// planned_read.h.
template <const Layout& layout, class... Items>
Status read_items(std::int32_t unit, bool error_branch, bool end_branch, Items&&... items);

}  // namespace records

#include "records/planned_read.h"
