// The report text. Numbers stand right-aligned in columns of 11 and widen
// only for values that need more.
#include "check/report.h"

#include "check/analysis_report.h"
#include "check/number_text.h"
#include "check/text_out.h"

#include <algorithm>

namespace check {
namespace {

// Lays out the comparison's results as plain text, computing almost nothing itself: the figures
// come ready from the findings, the rows and names from the ledger, both through one Inputs. Each
// section helper writes to the TextOut that write_report makes on the caller's stream, so the
// order of the calls there is the order on the page. The column headings are fixed strings, so a
// changed width here means changing them by hand too.
constexpr std::size_t number_width = 11;

void count_line(TextOut& out, std::string_view label, std::size_t n) {
    out << "  ";
    out.left(label, 26).right(std::to_string(n), 10) << '\n';
}

// The row's widths must add up to the heading in differences_section: 2 + 12 + 8 puts the count's
// right edge at column 22, and each figure adds a blank and 11, ending at 34, 46, 58 and 70.
void summary_line(TextOut& out, std::string_view label, const Summary& s, const Ledger& ledger, bool differences) {
    out << "  ";
    out.left(label, 12).right(std::to_string(s.count()), 8);
    // With no values there is no largest one, so this returns before largest_at() is used as a
    // ledger index. The literal is ten blanks and a dash, number_width written out by hand.
    if (s.count() == 0) {
        for (int i = 0; i < 4; ++i) out << ' ' << std::string_view("          -");
        out << '\n';
        return;
    }
    out << ' ';
    out.right(decimal_text(s.mean()), number_width) << ' ';
    // A single value has no spread, so it gets a dash. The view points into a temporary that lives
    // until the end of the whole statement, long enough for right() to use it.
    out.right(s.count() < 2 ? std::string_view("-") : decimal_text(s.standard_deviation()).view(),
              number_width)
        << ' ';
    out.right(decimal_text(s.rms()), number_width) << ' ';
    // A largest difference is shown exactly as the difference line shows it.
    out.right(differences ? difference_text(static_cast<double>(s.largest())) : decimal_text(s.largest()),
              number_width);
    // The ledger row of the largest value gives the station, named as SECOND writes it.
    out << "  " << shown_name(ledger.second(ledger[s.largest_at()])) << '\n';
}

void tolerance_text(TextOut& out, const Tolerances& t) {
    out << "Tolerances:";
    if (!t.horizontal && !t.vertical) {
        out << " none given\n";
        return;
    }
    if (t.horizontal) out << " horizontal " << t.horizontal->text() << " m";
    // The comma stands only between two tolerances; either one alone is followed directly by the
    // line's end.
    if (t.horizontal && t.vertical) out << ',';
    if (t.vertical) out << " vertical " << t.vertical->text() << " m";
    out << '\n';
}

void beyond_lines(TextOut& out, const Inputs& in) {
    const Findings& f = in.findings;
    out << "Beyond tolerance: " << f.beyond.size() << (f.beyond.size() == 1 ? " station" : " stations");
    if (f.beyond.empty()) {
        out << '\n';
        return;
    }
    // Nothing is sorted here: these words hold only while f.beyond arrives in that order.
    out << ", largest first\n";
    // The right edges of the figures are at columns 23, 35, 47 and 59. A row's first 11 columns
    // are written below (2 + 8 + 1), the rest by difference_columns, so a change to either must be
    // matched here.
    out << "  station          N(Y)        E(X)           Z  horizontal  beyond\n";
    for (std::size_t at : f.beyond) {
        const Row& r = in.ledger[at];
        out << "  ";
        out.left(shown_name(in.ledger.second(r)), 8) << ' ';
        difference_columns(out, r.shown());
        out << "  " << broken_name(r.broken) << '\n';
    }
}

// Names of one table in the order of their first stations, each once, with
// the number of its stations when more than one.
void name_lines(TextOut& out, const StationTable& table, const std::vector<Name>& names, bool list_all) {
    // Without list_all the list stops at listed_names; the heading written before it is given the
    // full number of names for its note on the limit.
    std::size_t shown = list_all ? names.size() : std::min(names.size(), listed_names);
    for (std::size_t i = 0; i < shown; ++i) {
        out << "  ";
        if (names[i].times == 1) {
            out << shown_name(table[names[i].at]) << '\n';
            continue;
        }
        out.left(shown_name(table[names[i].at]), 8) << "  " << names[i].times << " times\n";
    }
}

// Takes two numbers because the total shown and the length of the list can differ, a listed name
// being able to stand for several stations. The line is left open: the caller adds its own words
// or just the line end.
void names_heading(TextOut& out, std::string_view title, std::size_t count, std::size_t names, bool list_all) {
    out << title << count;
    limit_note(out, names, list_all);
}

// Repeated names: STADIFF compares each station of SECOND with the first
// station of its name in FIRST, and so does the analysis.
void repeated_section(TextOut& out, const Inputs& in, bool list_all) {
    const Ledger& l = in.ledger;
    const std::vector<Name>& first = l.first_names.repeated;
    names_heading(out, "Repeated in FIRST: ", first.size(), first.size(), list_all);
    // Both branches end the heading's line; the explanation appears only when there are names for
    // it to explain.
    out << (first.empty() ? "\n" : "; only the first station of each is compared\n");
    name_lines(out, l.first_table(), first, list_all);
    const std::vector<Name>& second = l.second_names.repeated;
    names_heading(out, "Repeated in SECOND: ", second.size(), second.size(), list_all);
    out << (second.empty() ? "\n" : "; each of their stations is compared\n");
    name_lines(out, l.second_table(), second, list_all);
}

// The totals come from the findings' counts but the lists from the ledger's names, hence the
// separate arguments to names_heading.
void only_in_section(TextOut& out, const Inputs& in, bool list_all) {
    const Ledger& l = in.ledger;
    const Counts& c = in.findings.counts;
    names_heading(out, "Only in FIRST: ", c.only_first, l.first_names.only.size(), list_all);
    out << '\n';
    name_lines(out, l.first_table(), l.first_names.only, list_all);
    names_heading(out, "Only in SECOND: ", c.only_second, l.second_names.only.size(), list_all);
    out << '\n';
    name_lines(out, l.second_table(), l.second_names.only, list_all);
}

void stations_section(TextOut& out, const Findings& f) {
    out << "Stations\n";
    const Counts& c = f.counts;
    count_line(out, "in FIRST", c.first);
    count_line(out, "in SECOND", c.second);
    count_line(out, "compared", c.compared);
    count_line(out, "only in FIRST", c.only_first);
    count_line(out, "only in SECOND", c.only_second);
    count_line(out, "names repeated in FIRST", c.repeated_first);
    count_line(out, "names repeated in SECOND", c.repeated_second);
    if (c.compared == 0) out << "No station of SECOND has its name in FIRST: nothing is compared.\n";
}

// The elevations each file lacks: a site below the height datum loses
// them all under STADIFF's rule, and this says so.
void elevations_section(TextOut& out, const Inputs& in) {
    const ElevationsMissing& a = in.first_elevations;
    const ElevationsMissing& b = in.second_elevations;
    std::size_t below = a.below_zero + b.below_zero;
    // The option moves the elevations below zero out of the missing counts. With 2 zero and 3
    // below zero in FIRST, and 1 and 4 in SECOND, the lines read 2, 1 and 7 here, but 5, 5 and 7
    // without the option.
    if (in.options.negative_elevations) {
        out << "Elevations taken as missing (zero or empty; below zero taken as values)\n";
        count_line(out, "in FIRST", a.zero);
        count_line(out, "in SECOND", b.zero);
        count_line(out, "below 0, taken as values", below);
        return;
    }
    out << "Elevations taken as missing (zero, empty or below zero)\n";
    count_line(out, "in FIRST", a.zero + a.below_zero);
    count_line(out, "in SECOND", b.zero + b.below_zero);
    count_line(out, "below 0 among them", below);
    if (below > 0) out << "  (on a site below the height datum, --negative-elevations takes them as values)\n";
}

void differences_section(TextOut& out, const Inputs& in) {
    const Findings& f = in.findings;
    out << (in.fitted() ? "Residuals after the fit, FIRST transformed minus SECOND (metres)\n"
                   : "Differences, FIRST minus SECOND (metres)\n");
    out << "  component      count        mean     std dev         RMS     largest  station\n";
    summary_line(out, "N(Y)", f.north, in.ledger, true);
    summary_line(out, "E(X)", f.east, in.ledger, true);
    summary_line(out, "Z", f.elevation, in.ledger, true);
    // Passes false because this row holds distances, not signed component differences, so its
    // largest value is formatted like its mean and RMS.
    summary_line(out, "horizontal", f.distance, in.ledger, false);
}

void tolerances_section(TextOut& out, const Inputs& in) {
    const Tolerances& t = in.tolerances();
    tolerance_text(out, t);
    // Without a tolerance nothing was tested, and a line saying that 0 stations are beyond it
    // would read as a pass.
    if (t.horizontal || t.vertical) beyond_lines(out, in);
}

}  // namespace

// Returns no result, so a failed write shows only when the caller commits the file or flushes
// standard output. The run adds the skipped lines to the same stream afterwards.
void write_report(std::FILE* stream, const Inputs& in) {
    const bool list_all = in.options.list;
    TextOut out(stream);
    out << "FIRST   " << in.first_name << '\n';
    out << "SECOND  " << in.second_name << '\n';
    out << '\n';
    stations_section(out, in.findings);
    // Continues the table of counts that stations_section has just written, so it must come before
    // the blank line.
    if (in.options.analysis.match_radius) count_line(out, "compared by position", in.findings.counts.by_position);
    out << '\n';
    elevations_section(out, in);
    out << '\n';
    if (in.fitted()) {
        write_fit_section(out, in, list_all);
        out << '\n';
    }
    differences_section(out, in);
    out << '\n';
    tolerances_section(out, in);
    write_bands_section(out, in);
    write_significance_section(out, in, list_all);
    out << '\n';
    if (in.options.analysis.match_radius) {
        write_position_section(out, in, list_all);
        out << '\n';
    }
    repeated_section(out, in, list_all);
    only_in_section(out, in, list_all);
}

}  // namespace check
