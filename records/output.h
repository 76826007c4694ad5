// Record output: a write statement that edits items into the records of a
// layout and writes them to the report file (each record followed by CR LF,
// through the 1024-byte buffer) or to the console and devices (the first
// character a line control, the line end written before the next record).
// Used by the comparison.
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

}  // namespace records
