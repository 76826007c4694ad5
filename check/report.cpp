// The report text. Numbers stand right-aligned in columns of 11 and widen
// only for values that need more.
#include "check/report.h"

#include "check/analysis_report.h"
#include "check/number_text.h"
#include "check/text_out.h"

namespace check {
namespace {

constexpr std::size_t number_width = 11;

void count_line(TextOut& out, std::string_view label, std::size_t n) {
    out << "  ";
    out.left(label, 26).right(std::to_string(n), 10) << '\n';
}

void summary_line(TextOut& out, std::string_view label, const Summary& s, const StationTable& second,
                  bool differences) {
    out << "  ";
    out.left(label, 12).right(std::to_string(s.count()), 8);
    if (s.count() == 0) {
        for (int i = 0; i < 4; ++i) out << ' ' << std::string_view("          -");
        out << '\n';
        return;
    }
    out << ' ';
    out.right(decimal_text(s.mean()), number_width) << ' ';
    out.right(s.count() < 2 ? std::string_view("-") : decimal_text(s.standard_deviation()).view(),
              number_width)
        << ' ';
    out.right(decimal_text(s.rms()), number_width) << ' ';
    // A largest difference is shown exactly as the difference line shows it.
    out.right(differences ? difference_text(static_cast<double>(s.largest())) : decimal_text(s.largest()),
              number_width);
    out << "  " << shown_name(second[s.largest_at()]) << '\n';
}

void tolerance_text(TextOut& out, const Tolerances& t) {
    out << "Tolerances:";
    if (!t.horizontal && !t.vertical) {
        out << " none given\n";
        return;
    }
    if (t.horizontal) out << " horizontal " << decimal_text(*t.horizontal).view() << " m";
    if (t.horizontal && t.vertical) out << ',';
    if (t.vertical) out << " vertical " << decimal_text(*t.vertical).view() << " m";
    out << '\n';
}

void beyond_lines(TextOut& out, const Inputs& in, const Findings& f) {
    out << "Beyond tolerance: " << f.beyond.size() << (f.beyond.size() == 1 ? " station" : " stations");
    if (f.beyond.empty()) {
        out << '\n';
        return;
    }
    out << ", largest first\n";
    out << "  station          N(Y)        E(X)           Z  horizontal  beyond\n";
    for (const Beyond& b : f.beyond) {
        const Station& s = in.second[b.at];
        Pair p = pair_of(in.first, s, in.tolerances);
        out << "  ";
        out.left(shown_name(s), 8) << ' ';
        out.right(p.north ? difference_text(p.d.north).view() : "-", number_width) << ' ';
        out.right(p.east ? difference_text(p.d.east).view() : "-", number_width) << ' ';
        out.right(p.elevation ? difference_text(p.d.elevation).view() : "-", number_width) << ' ';
        out.right(p.north && p.east ? decimal_text(p.distance).view() : "-", number_width);
        out << "  " << broken_name(p.broken) << '\n';
    }
}

// The stations of one table whose names the other lacks, in file order.
void unmatched_lines(TextOut& out, std::string_view title, const StationTable& table,
                     const StationTable& other, std::size_t count, bool list_all) {
    out << title << count;
    if (!list_all && count > listed_names) out << " (the first " << listed_names << "; --list shows all)";
    out << '\n';
    std::size_t shown = 0;
    for (std::size_t i = 0; i < table.count() && (list_all || shown < listed_names); ++i) {
        if (!only_in(other, table[i])) continue;
        out << "  " << shown_name(table[i]) << '\n';
        ++shown;
    }
}

}  // namespace

void write_report(std::FILE* stream, const Inputs& in, const Findings& f, bool list_all) {
    TextOut out(stream);
    out << "FIRST   " << in.first_name << '\n';
    out << "SECOND  " << in.second_name << '\n';
    out << '\n';
    out << "Stations\n";
    const Counts& c = f.counts;
    count_line(out, "in FIRST", c.first);
    count_line(out, "in SECOND", c.second);
    count_line(out, "compared", c.compared);
    if (in.analysis != nullptr && in.options->match_radius) {
        count_line(out, "  of them by position", in.analysis->position_pairs.size());
    }
    count_line(out, "only in FIRST", c.only_first);
    count_line(out, "only in SECOND", c.only_second);
    count_line(out, "names repeated in FIRST", c.repeated_first);
    count_line(out, "names repeated in SECOND", c.repeated_second);
    out << '\n';
    bool fitted = in.analysis != nullptr && in.analysis->fit;
    if (fitted) {
        write_fit_section(out, in, list_all);
        out << '\n';
    }
    out << (fitted ? "Residuals after the fit, FIRST transformed minus SECOND (metres)\n"
                   : "Differences, FIRST minus SECOND (metres)\n");
    out << "  component      count        mean     std dev         RMS     largest  station\n";
    summary_line(out, "N(Y)", f.north, in.second, true);
    summary_line(out, "E(X)", f.east, in.second, true);
    summary_line(out, "Z", f.elevation, in.second, true);
    summary_line(out, "horizontal", f.distance, in.second, false);
    out << '\n';
    tolerance_text(out, in.tolerances);
    if (in.tolerances.horizontal || in.tolerances.vertical) beyond_lines(out, in, f);
    write_bands_section(out, in);
    write_significance_section(out, in, list_all);
    out << '\n';
    if (in.analysis != nullptr && in.options->match_radius) {
        write_position_section(out, in, list_all);
        out << '\n';
    }
    unmatched_lines(out, "Only in FIRST: ", in.first, in.second, c.only_first, list_all);
    unmatched_lines(out, "Only in SECOND: ", in.second, in.first, c.only_second, list_all);
}

}  // namespace check
