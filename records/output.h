// Record output: a write statement that edits items into the records of a
// layout and writes them to the report file (each record followed by CR LF,
// through the 1024-byte buffer) or to the console and devices (the first
// character a line control, the line end written before the next record).
// Used by the comparison. Implemented in output.cpp; the compiled
// statements, for a layout of the program's own, in planned_write.h,
// included at the end.
#pragma once

#include "records/layout.h"
#include "records/units.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace records {

// An item of a write statement: a text for an A field or a double for an F
// field (the program writes no integers).
struct Item {
    enum class Type : std::uint8_t { text, real };
    Type type;
    std::string_view text;
    double real = 0;

    Item(std::string_view t) : type(Type::text), text(t) {}
    Item(double x) : type(Type::real), real(x) {}
};

// Writes the items under the layout to a unit or to the console
// (console_unit). Has no error branch: a failed write ends the run.
void write_items(std::int32_t unit, const Layout& layout, std::initializer_list<Item> items);

// The same statement for a layout of the program's own (a constant) whose
// items, texts and doubles, make one record of fixed columns: the same
// bytes in the same writes, by the layout's record plan. The program fails
// to compile where the layout and its items make anything else.
template <const Layout& layout, class... Values>
void write_items(std::int32_t unit, const Values&... items);

// One record of that kind, edited once and written by a statement to each
// of two units in turn, as a report line is shown on the console too: the
// same bytes, writes and failures as the two statements one after the
// other.
template <const Layout& layout, class... Values>
void write_items_to_both(std::int32_t first_unit, std::int32_t second_unit, const Values&... items);

}  // namespace records

#include "records/planned_write.h"
