// Lines of the record plan's tests and of the record output fuzz target:
// layouts of the program's own and a few more, each line written by the
// statement that walks its layout, by the compiled statement that runs its
// record plan, or by the compiled statement that writes it to two units.
#pragma once

#include "comparison/layouts.h"
#include "records/output.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace planned_lines {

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

// How a line is written: by the walk, by its plan, or by its plan to the
// report (unit 3) and then the console in one call.
enum class By { walk, plan, plan_to_both };

// The statement (for By::plan_to_both, both of them) on unit.
template <const Layout& layout, class... Values>
void write(std::int32_t unit, By by, const Values&... items) {
    switch (by) {
    case By::walk: return records::write_items(unit, layout, {Item(items)...});
    case By::plan: return records::write_items<layout>(unit, items...);
    case By::plan_to_both: return records::write_items_to_both<layout>(3, records::console_unit, items...);
    }
}

inline void write_line(std::int32_t unit, const Line& l, By by) {
    const std::string_view name = l.name;
    const double* v = l.values;
    switch (l.kind) {
    case 0: return write<comparison::station_line>(unit, by, name, v[0], v[1], v[2]);
    case 1: return write<comparison::station_line>(unit, by, name, v[0], v[1]);
    case 2: return write<comparison::elevation_line>(unit, by, name, v[0]);
    case 3: return write<odd_line>(unit, by, name, v[0], v[1], v[2]);
    case 4: return write<control_line>(unit, by, name, v[0]);
    case 5: return write<wide_name>(unit, by, name, v[0]);
    case 6: return write<prompt>(unit, by);
    case 7: return write<long_line>(unit, by, name, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    default:  // the header, which only the walk writes, in between
        records::write_items(unit, comparison::report_header, {Item(name), Item(name)});
        if (by == By::plan_to_both) {
            records::write_items(records::console_unit, comparison::report_header, {Item(name), Item(name)});
        }
    }
}

}  // namespace planned_lines
