// A field is quoted only when it holds a comma, a double quote or a line
// end; an absent value is an empty field. A name that a spreadsheet would
// take for a formula gets a ' in front, the usual guard.
#include "check/csv_field.h"

#include "check/number_text.h"

namespace check {

void name_field(TextOut& out, std::string_view name) {
    bool formula = !name.empty() && std::string_view("=+-@\t\r").find(name[0]) != std::string_view::npos;
    if (name.find_first_of(",\"\r\n") == std::string_view::npos) {
        if (formula) out << '\'';
        out << name;
        return;
    }
    out << '"';
    if (formula) out << '\'';
    for (char c : name) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

namespace {

void difference_field(TextOut& out, bool formed, double value) {
    out << ',';
    if (formed) out << difference_text(value).view();
}

}  // namespace

void values_fields(TextOut& out, const Values& v) {
    difference_field(out, v.has(north_formed), v.north);
    difference_field(out, v.has(east_formed), v.east);
    difference_field(out, v.has(elevation_formed), v.elevation);
    out << ',';
    if (v.has_distance()) out << distance_text(v).view();
}

}  // namespace check
