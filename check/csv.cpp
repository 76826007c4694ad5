// CSV rows. A field is quoted only when it holds a comma or a double quote
// (a station name cannot hold a line end); an absent value is an empty field.
#include "check/csv.h"

#include "check/analysis_csv.h"
#include "check/number_text.h"
#include "check/text_out.h"

namespace check {
namespace {

void name_field(TextOut& out, std::string_view name) {
    if (name.find_first_of(",\"") == std::string_view::npos) {
        out << name;
        return;
    }
    out << '"';
    for (char c : name) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

void value_field(TextOut& out, bool formed, double value) {
    out << ',';
    if (formed) out << difference_text(value).view();
}

}  // namespace

void write_csv(std::FILE* stream, const Inputs& in) {
    TextOut out(stream);
    out << "name,status,dN,dE,dZ,horizontal,beyond";
    write_analysis_header(out, in);
    out << "\r\n";
    for (std::size_t i = 0; i < in.second.count(); ++i) {
        const Station& s = in.second[i];
        // The differences as read; the verdict, after a fit, on the residuals.
        Pair p = pair_of(raw_first(in), s, in.tolerances);
        Pair judged = pair_of(in.first, s, in.tolerances);
        name_field(out, shown_name(s));
        if (p.first == nullptr) {
            out << ",only-second,,,,,";
            write_analysis_blanks(out, in);
            out << "\r\n";
            continue;
        }
        out << ",compared";
        value_field(out, p.north, p.d.north);
        value_field(out, p.east, p.d.east);
        value_field(out, p.elevation, p.d.elevation);
        out << ',';
        if (p.north && p.east) out << decimal_text(p.distance).view();
        out << ',' << broken_name(judged.broken);
        write_analysis_fields(out, in, i, judged);
        out << "\r\n";
    }
    for (std::size_t i = 0; i < in.first.count(); ++i) {
        if (!only_in(in.second, in.first[i])) continue;
        name_field(out, shown_name(in.first[i]));
        out << ",only-first,,,,,";
        write_analysis_blanks(out, in);
        out << "\r\n";
    }
}

}  // namespace check
