// The analysis columns, each present only with its option, so that a CSV
// of a plain run keeps its columns.
#include "check/analysis/analysis_csv.h"

#include "check/csv_field.h"
#include "check/number_text.h"

namespace check {
namespace {

// Appends the analysis's optional columns to the CSV in three groups, switched by the match
// radius, the fit and sigma. Header, filled row and blank row test the same three conditions in
// the same order, so a column added to one has to be added to the others, or the fields after it
// shift.
bool by_position(const Inputs& in) { return in.options.analysis.match_radius.has_value(); }
bool tested(const Inputs& in) { return in.options.analysis.sigma.has_value(); }

}  // namespace

void write_analysis_header(TextOut& out, const Inputs& in) {
    if (by_position(in)) out << ",first_name,matched";
    if (in.fitted()) out << ",rN,rE,rZ,rhorizontal,fit";
    if (tested(in)) out << ",significant";
}

void write_analysis_fields(TextOut& out, const Inputs& in, const Row& r) {
    const Ledger& l = in.ledger;
    if (by_position(in)) {
        out << ',';
        if (r.matched == Matched::by_position) {
            name_field(out, shown_name(l.first(r)));
            out << ",position";
        } else {
            name_field(out, shown_name(l.second(r)));
            out << ",name";
        }
    }
    if (in.fitted()) {
        values_fields(out, r.shown());
        out << (r.role == FitRole::used ? ",used" : r.role == FitRole::left_out ? ",left-out" : ",");
    }
    if (tested(in)) out << ',' << broken_name(r.significant);
}

void write_analysis_blanks(TextOut& out, const Inputs& in) {
    if (by_position(in)) out << ",,";
    // One comma for each of rN, rE, rZ, rhorizontal and fit; with all three groups present a blank
    // row gets 2 + 5 + 1 = 8 commas.
    if (in.fitted()) out << ",,,,,";
    if (tested(in)) out << ',';
}

}  // namespace check
