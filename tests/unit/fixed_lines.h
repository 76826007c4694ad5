// Lines of the fixed-record tests and of the record output fuzz target:
// layouts of the program's own and a few more, each line written either by
// the statement that walks its layout or by the fixed-record statement.
#pragma once

#include "comparison/layouts.h"
#include "records/output.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fixed_lines {

using records::Item;
using records::Layout;
using records::program_layout;

// The layouts of these tests besides the program's: a literal with an
// apostrophe, advances before and after fields, a cut and a widened text
// item, fields of other sizes and one past the common case (d > 4), a
// field in the first column, which is the console's line control, and a
// record too long to be copied as one short piece.
inline constexpr Layout odd_line = program_layout("('''',A3,2X,F8.2,'+',F5.4,1X,F20.6,4X)");
inline constexpr Layout control_line = program_layout("(A1,F6.1)");
inline constexpr Layout wide_name = program_layout("(A12,F11.4)");
inline constexpr Layout prompt = program_layout("(' INPUT OUTPUT FILE NAME')");
inline constexpr Layout long_line = program_layout("(A8,F11.4,F11.4,F11.4,F11.4,F11.4,F11.4,F11.4)");

// One line of a run: its layout (by number) and its items.
struct Line {
    int kind;
    std::string name;
    double values[7];
};

inline constexpr int line_kinds = 9;

// One statement, by the fixed record or by the walk.
template <const Layout& layout, class... Values>
void write(std::int32_t unit, bool fixed, const Values&... items) {
    if (fixed) records::write_items<layout>(unit, items...);
    else records::write_items(unit, layout, {Item(items)...});
}

inline void write_line(std::int32_t unit, const Line& l, bool fixed) {
    const std::string_view name = l.name;
    const double* v = l.values;
    switch (l.kind) {
    case 0: return write<comparison::station_line>(unit, fixed, name, v[0], v[1], v[2]);
    case 1: return write<comparison::station_line>(unit, fixed, name, v[0], v[1]);
    case 2: return write<comparison::elevation_line>(unit, fixed, name, v[0]);
    case 3: return write<odd_line>(unit, fixed, name, v[0], v[1], v[2]);
    case 4: return write<control_line>(unit, fixed, name, v[0]);
    case 5: return write<wide_name>(unit, fixed, name, v[0]);
    case 6: return write<prompt>(unit, fixed);
    case 7: return write<long_line>(unit, fixed, name, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    default:  // the header, which only the walk writes, in between
        return records::write_items(unit, comparison::report_header, {Item(name), Item(name)});
    }
}

}  // namespace fixed_lines
