// CSV rows. A field is quoted only when it holds a comma, a double quote or
// a line end; an absent value is an empty field. A name that a spreadsheet
// would take for a formula gets a ' in front, the usual guard.
#include "check/csv.h"

#include "check/analysis/analysis_csv.h"
#include "check/number_text.h"
#include "check/text_out.h"

#include <utility>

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

void difference_field(TextOut& out, bool formed, double value) {
    out << ',';
    if (formed) out << difference_text(value).view();
}

namespace {

// E, N and Z of a station as read, or empty fields for no station; at 4
// decimals by the same real editing as the differences.
void coordinate_fields(TextOut& out, const Station* s) {
    for (double v : {s ? s->easting : missing, s ? s->northing : missing, s ? s->elevation : missing}) {
        out << ',';
        if (present(v)) out << difference_text(v).view();
    }
}

bool described(const Inputs& in) {
    return (in.first_descriptions != nullptr && !in.first_descriptions->empty()) ||
           (in.second_descriptions != nullptr && !in.second_descriptions->empty());
}

// The descriptions of FIRST's entry and SECOND's (none: no entry), when a
// point file gave any.
void description_fields(TextOut& out, const Inputs& in, std::size_t first_entry, std::size_t second_entry) {
    if (!described(in)) return;
    for (auto [d, e] : {std::pair(in.first_descriptions, first_entry), std::pair(in.second_descriptions, second_entry)}) {
        out << ',';
        if (e != StationTable::none && d != nullptr && !d->empty()) name_field(out, (*d)[e]);
    }
}

}  // namespace

void write_csv(std::FILE* stream, const Inputs& in) {
    TextOut out(stream);
    out << "name,status,dN,dE,dZ,horizontal,beyond,first_E,first_N,first_Z,second_E,second_N,second_Z";
    write_analysis_header(out, in);
    if (described(in)) out << ",first_description,second_description";
    out << "\r\n";
    SearchInOrder in_raw(raw_first(in), in.second), in_first(in.first, in.second);
    bool moved = &raw_first(in) != &in.first;  // by a fit: the residuals judged apart
    for (std::size_t i = 0; i < in.second.count(); ++i) {
        const Station& s = in.second[i];
        // The differences as read; the verdict, after a fit, on the residuals.
        std::size_t f = in_raw.find_number(i);
        Pair p = pair_of(f == StationTable::none ? nullptr : &raw_first(in)[f], s, in.tolerances);
        Pair judged = moved ? pair_of(in_first.find(i), s, in.tolerances) : p;
        name_field(out, shown_name(s));
        if (p.first == nullptr) {
            out << ",only-second,,,,,";
        } else {
            out << ",compared";
            difference_field(out, p.north, p.d.north);
            difference_field(out, p.east, p.d.east);
            difference_field(out, p.elevation, p.d.elevation);
            out << ',';
            if (p.north && p.east) out << p.distance_text.view();
            out << ',' << broken_name(judged.broken);
        }
        coordinate_fields(out, p.first);
        coordinate_fields(out, &s);
        if (p.first != nullptr) {
            write_analysis_fields(out, in, i, judged);
        } else {
            write_analysis_blanks(out, in);
        }
        description_fields(out, in, f, i);
        out << "\r\n";
    }
    SearchInOrder in_second(in.second, in.first);
    for (std::size_t i = 0; i < in.first.count(); ++i) {
        if (in_second.find(i) != nullptr) continue;
        name_field(out, shown_name(in.first[i]));
        out << ",only-first,,,,,";
        coordinate_fields(out, &in.first[i]);
        coordinate_fields(out, nullptr);
        write_analysis_blanks(out, in);
        description_fields(out, in, i, StationTable::none);
        out << "\r\n";
    }
}

}  // namespace check
