// The analysis columns, each present only with its option, so that a CSV
// of a plain run keeps its columns.
#include "check/analysis/analysis_csv.h"

#include "check/analysis/analysis.h"
#include "check/csv.h"
#include "check/number_text.h"

namespace check {
namespace {

bool by_position(const Inputs& in) { return in.analysis != nullptr && in.options->match_radius; }
bool fitted(const Inputs& in) { return in.analysis != nullptr && in.analysis->fit; }
bool tested(const Inputs& in) { return in.analysis != nullptr && in.options->sigma; }

}  // namespace

const StationTable& raw_first(const Inputs& in) { return in.analysis != nullptr ? *in.analysis->raw : in.first; }

void write_analysis_header(TextOut& out, const Inputs& in) {
    if (by_position(in)) out << ",first_name,matched";
    if (fitted(in)) out << ",rN,rE,rZ,rhorizontal,fit";
    if (tested(in)) out << ",significant";
}

void write_analysis_fields(TextOut& out, const Inputs& in, std::size_t i, const Pair& p) {
    if (by_position(in)) {
        const Analysis& a = *in.analysis;
        std::int64_t f = a.position_first_of.empty() ? -1 : a.position_first_of[i];
        if (f >= 0) {
            out << ',';
            name_field(out, shown_name((*a.first)[static_cast<std::size_t>(f)]));
            out << ",position";
        } else {
            out << ',';
            name_field(out, shown_name(in.second[i]));
            out << ",name";
        }
    }
    if (fitted(in)) {
        difference_field(out, p.north, p.d.north);
        difference_field(out, p.east, p.d.east);
        difference_field(out, p.elevation, p.d.elevation);
        out << ',';
        if (p.north && p.east) out << p.distance_text.view();
        char role = fit_role(*in.analysis, i);
        out << (role == '+' ? ",used" : role == '-' ? ",left-out" : ",");
    }
    if (tested(in)) out << ',' << broken_name(significance_of(p, *in.options->sigma));
}

void write_analysis_blanks(TextOut& out, const Inputs& in) {
    if (by_position(in)) out << ",,";
    if (fitted(in)) out << ",,,,,";
    if (tested(in)) out << ',';
}

}  // namespace check
