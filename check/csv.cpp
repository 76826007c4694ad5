// CSV rows, read off the ledger: the differences as read, and the verdict,
// after a fit, on the residuals.
#include "check/csv.h"

#include "check/analysis/analysis_csv.h"
#include "check/csv_field.h"
#include "check/number_text.h"
#include "check/text_out.h"

#include <utility>

namespace check {
namespace {

// E, N and Z of a station, or empty fields for no station; at 4 decimals
// by the same real editing as the differences.
void coordinate_fields(TextOut& out, const Station* s) {
    for (double v : {s ? s->easting : missing, s ? s->northing : missing, s ? s->elevation : missing}) {
        out << ',';
        if (present(v)) out << difference_text(v).view();
    }
}

std::string_view status_of(Matched m) {
    switch (m) {
    case Matched::by_name:
    case Matched::by_position: return ",compared";
    case Matched::not_compared: return ",not-compared";
    case Matched::only_first: return ",only-first";
    case Matched::only_second: return ",only-second";
    }
    return ",";
}

bool described(const Inputs& in) {
    return (in.first_descriptions != nullptr && !in.first_descriptions->empty()) ||
           (in.second_descriptions != nullptr && !in.second_descriptions->empty());
}

// The descriptions of the row's entries (none: no entry), when a point
// file gave any.
void description_fields(TextOut& out, const Inputs& in, const Row& r) {
    if (!described(in)) return;
    for (auto [d, e] : {std::pair(in.first_descriptions, r.first), std::pair(in.second_descriptions, r.second)}) {
        out << ',';
        if (e != no_entry && d != nullptr && !d->empty()) name_field(out, (*d)[e]);
    }
}

}  // namespace

void write_csv(std::FILE* stream, const Inputs& in) {
    const Ledger& l = in.ledger;
    TextOut out(stream);
    out << "name,status,dN,dE,dZ,horizontal,beyond,first_E,first_N,first_Z,second_E,second_N,second_Z";
    write_analysis_header(out, in);
    if (described(in)) out << ",first_description,second_description";
    out << "\r\n";
    for (std::size_t i = 0; i < l.size(); ++i) {
        const Row& r = l[i];
        bool in_second = r.second != no_entry;
        name_field(out, shown_name(in_second ? l.second(r) : l.first(r)));
        out << status_of(r.matched);
        if (!r.compared()) {
            out << ",,,,,";
            // A station of FIRST alone stands where the analysis leaves it.
            Station placed = in_second ? Station{} : l.placed_first(r);
            coordinate_fields(out, in_second ? nullptr : &placed);
            coordinate_fields(out, in_second ? &l.second(r) : nullptr);
            write_analysis_blanks(out, in);
            description_fields(out, in, r);
            out << "\r\n";
            continue;
        }
        values_fields(out, l.read(i));
        out << ',' << broken_name(r.broken);
        coordinate_fields(out, &l.first(r));
        coordinate_fields(out, &l.second(r));
        write_analysis_fields(out, in, r);
        description_fields(out, in, r);
        out << "\r\n";
    }
}

}  // namespace check
