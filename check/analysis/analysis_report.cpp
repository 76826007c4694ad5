// The analysis sections. Their station lines show the differences as the
// beyond list does: each in a column of 11, the horizontal distance after.
// A share is shown in tenths of a per cent, worked out in whole numbers.
#include "check/analysis/analysis_report.h"

#include "check/analysis/tenths.h"
#include "check/number_text.h"

#include <string>

namespace check {
namespace {

// Prints the fit, the tolerance bands, the significant stations and the pairs by position as
// sections of the text report. Each section first tests whether its option or result is present
// and writes nothing otherwise, which also guards the optionals it dereferences afterwards. The
// numbers come ready from the analysis, the findings and the ledger, and the station lines with
// differences share one column layout. A list stops at listed_names entries unless list_all is
// set, and the note in its heading has to follow the same rule as its loop.
constexpr std::size_t number_width = 11;

// The beyond list's heading, after its word "station".
const char* const station_heading = "          N(Y)        E(X)           Z  horizontal";

void limit_note(TextOut& out, std::size_t count, bool list_all) {
    if (!list_all && count > listed_names) out << " (the first " << listed_names << "; --list shows all)";
}

// Adding half the divisor before dividing rounds half up: 2 of 3 gives (4000 + 3) / 6 = 667, shown
// as 66.7 %. Each share is rounded by itself, so three equal thirds of 33.3 % add up to 99.9 %. An
// empty set gives a dash instead of a division by zero.
std::string share(std::size_t part, std::size_t whole) {
    if (whole == 0) return "-";
    unsigned long long permille = (2000ull * part + whole) / (2ull * whole);
    return std::to_string(permille / 10) + "." + std::to_string(permille % 10) + " %";
}

std::string metres(double x) { return std::string(decimal_text(x).view()) + " m"; }

std::string metres(const Length& length) { return length.text() + " m"; }

const char* model_text(Model m) {
    switch (m) {
    case Model::shift: return "shift (E, N and Z translations)";
    case Model::rigid: return "rigid (plane rotation and E, N shift; Z shift)";
    case Model::helmert: return "helmert (plane rotation, scale and E, N shift; Z shift)";
    case Model::similarity: return "similarity (3D rotation, scale and shift; 7 parameters)";
    }
    // Reached only by a value outside the enumerators. As the switch has no default label, a
    // compiler can still warn when a new model lacks its case.
    return "";
}

void parameter_line(TextOut& out, std::string_view label, const Estimate& e, int decimals) {
    out << "  ";
    out.left(label, 18);
    out.right(decimal_text(e.value, decimals), 12) << ' ';
    out.right(decimal_text(e.standard_error, decimals), 12) << '\n';
}

std::string limit_text(const std::optional<Length>& tolerance) {
    return tolerance ? "beyond " + tolerance->text() + " m" : std::string("beyond 3 sigma0");
}

}  // namespace

// A component that was not formed shows a dash, so that it cannot be read as a difference of zero.
// The line is left open, because the significance list adds one more column; callers write the
// newline.
void difference_columns(TextOut& out, const Values& v) {
    out.right(v.has(north_formed) ? difference_text(v.north).view() : "-", number_width) << ' ';
    out.right(v.has(east_formed) ? difference_text(v.east).view() : "-", number_width) << ' ';
    out.right(v.has(elevation_formed) ? difference_text(v.elevation).view() : "-", number_width) << ' ';
    out.right(v.has_distance() ? distance_text(v).view() : "-", number_width);
}

void write_fit_section(TextOut& out, const Inputs& in, bool list_all) {
    if (!in.fitted()) return;
    const RobustFit& r = *in.analysis.fit;
    const FitResult& f = r.fit;
    // The plane models turn about the vertical axis alone and put their one angle in rotation[2];
    // the similarity fills all three angles.
    const bool plane = f.model != Model::similarity;
    out << "Best fit of FIRST onto SECOND: " << model_text(f.model) << '\n';
    // The fit's arrays run E, N, Z, while the station lines below show N before E; index 0 is E
    // here.
    out << "  about the centroid of the stations used: E(X) " << decimal_text(f.centroid[0]).view() << ", N(Y) "
        << decimal_text(f.centroid[1]).view();
    if (f.vertical) out << ", Z " << decimal_text(f.centroid[2]).view();
    out << '\n';
    out << "  parameter                value   std error\n";
    parameter_line(out, "shift E(X) m", f.shift[0], 4);
    parameter_line(out, "shift N(Y) m", f.shift[1], 4);
    // When no station has Z in both files, a plane fit sets this shift to zero as a filler.
    // Printing it would pass for an estimate, so the line is dropped and a note follows further
    // down.
    if (f.vertical) parameter_line(out, "shift Z m", f.shift[2], 4);
    if (f.model != Model::shift) {
        if (plane) {
            parameter_line(out, "rotation \"", f.rotation[2], 3);
        } else {
            parameter_line(out, "rotation E(X) \"", f.rotation[0], 3);
            parameter_line(out, "rotation N(Y) \"", f.rotation[1], 3);
            parameter_line(out, "rotation Z \"", f.rotation[2], 3);
        }
    }
    // The solutions for shift and rigid do not set the scale, so a line for them would show a
    // parameter that was never estimated.
    if (f.model == Model::helmert || f.model == Model::similarity) parameter_line(out, "scale ppm", f.scale, 3);
    out << "  sigma0 " << metres(f.sigma0) << " (standard deviation of unit weight; " << f.observations
        << " observations, " << f.unknowns << " unknowns)\n";
    if (plane && !f.vertical) out << "  no Z in both files: no Z shift\n";
    // The subtraction is unsigned and relies on left_out being no greater than candidates: 12
    // candidates with 2 left out give 10 used.
    std::size_t used = r.candidates - r.left_out;
    out << "  stations used " << used << " of " << r.candidates << ", left out " << r.left_out;
    if (!in.options.analysis.stable.empty()) {
        out << " (fitted on the stations named in " << in.options.analysis.stable << ")\n";
    } else {
        out << " (robust: horizontally " << limit_text(in.tolerances().horizontal) << ", vertically "
            << limit_text(in.tolerances().vertical) << ")\n";
    }
    if (r.left_out == 0) return;
    out << "Left out of the fit: " << r.left_out << (r.left_out == 1 ? " station" : " stations");
    limit_note(out, r.left_out, list_all);
    out << ", residuals\n";
    out << "  station" << station_heading << '\n';
    std::size_t shown = 0;
    const Ledger& l = in.ledger;
    // The left-out rows lie scattered through the ledger, so the limit counts the lines printed
    // and not the rows passed. Without list_all the scan ends once the limit is reached.
    for (std::size_t i = 0; i < l.size() && (list_all || shown < listed_names); ++i) {
        if (l[i].role != FitRole::left_out) continue;
        out << "  ";
        out.left(shown_name(l.second(l[i])), 8) << ' ';
        difference_columns(out, l[i].shown);
        out << '\n';
        ++shown;
    }
}

void write_bands_section(TextOut& out, const Inputs& in) {
    const Tolerances& t = in.tolerances();
    if (!t.horizontal && !t.vertical) return;
    const Findings& f = in.findings;
    out << "\nTolerance bands, shares of the compared stations\n";
    out << "  component    tolerance  stations   within T    (T, 2T]  beyond 2T\n";
    // The shares are taken of the band's own count, not of all rows, so the horizontal and
    // vertical lines may rest on different numbers of stations.
    auto line = [&](std::string_view label, const Length& tolerance, const Bands& b) {
        out << "  ";
        out.left(label, 12);
        out.right(tolerance.text(), 11);
        out.right(std::to_string(b.count()), 10);
        out.right(share(b.within, b.count()), 11);
        out.right(share(b.up_to_twice, b.count()), 11);
        out.right(share(b.beyond_twice, b.count()), 11) << '\n';
    };
    if (t.horizontal) line("horizontal", *t.horizontal, f.horizontal_bands);
    if (t.vertical) line("vertical", *t.vertical, f.vertical_bands);
    if (!f.percentiles) return;
    // The percentiles are held in tenths of a millimetre like the bands, so a value of 125 becomes
    // 0.0125 m before it is formatted.
    out << "  horizontal difference: 50th percentile " << metres(f.p50 / tenths_per_metre) << ", 95th percentile "
        << metres(f.p95 / tenths_per_metre) << '\n';
}

void write_significance_section(TextOut& out, const Inputs& in, bool list_all) {
    const AnalysisOptions& an = in.options.analysis;
    if (!an.sigma) return;
    const std::vector<std::size_t>& significant = in.findings.significant;
    std::size_t n = significant.size();
    out << "\nSignificant at 95 % (sigma of a coordinate " << metres(an.sigma->first) << ", of Z "
        << metres(an.vertical_sigma()) << "): " << n << (n == 1 ? " station" : " stations");
    if (n == 0) {
        out << '\n';
        return;
    }
    out << ", largest first";
    limit_note(out, n, list_all);
    out << '\n';
    out << "  station" << station_heading << "  significant\n";
    // Nothing is sorted here: the words "largest first" hold only as long as the findings deliver
    // these row indices in that order. The shortened list also depends on it, since it simply
    // takes the first ones.
    for (std::size_t k = 0; k < n && (list_all || k < listed_names); ++k) {
        const Row& r = in.ledger[significant[k]];
        out << "  ";
        out.left(shown_name(in.ledger.second(r)), 8) << ' ';
        difference_columns(out, r.shown);
        out << "  " << broken_name(r.significant) << '\n';
    }
}

void write_position_section(TextOut& out, const Inputs& in, bool list_all) {
    if (!in.options.analysis.match_radius) return;
    const Analysis& a = in.analysis;
    const Ledger& l = in.ledger;
    const LengthPair& radius = *in.options.analysis.match_radius;
    std::size_t n = a.position_pairs.size();
    out << "Matched by position (within " << metres(radius.first);
    if (radius.second) out << ", " << metres(*radius.second) << " vertically";
    out << "): " << n << (n == 1 ? " pair" : " pairs");
    limit_note(out, n, list_all);
    out << '\n';
    if (n > 0) out << "  FIRST    SECOND " << station_heading << '\n';
    for (std::size_t k = 0; k < n && (list_all || k < listed_names); ++k) {
        // SECOND's rows come first, in its order: a pair's row is its entry of SECOND.
        const Row& r = l[a.position_pairs[k].second];
        out << "  ";
        out.left(shown_name(l.first(r)), 8) << ' ';
        out.left(shown_name(l.second(r)), 8) << ' ';
        difference_columns(out, r.shown);
        out << '\n';
    }
    std::size_t m = a.ambiguous.size();
    out << "Ambiguous by position: " << m << (m == 1 ? " station of FIRST" : " stations of FIRST");
    limit_note(out, m, list_all);
    out << (m > 0 ? ", with the stations of SECOND within the radius\n" : "\n");
    for (std::size_t k = 0; k < m && (list_all || k < listed_names); ++k) {
        out << "  ";
        // An ambiguous station is recorded by its entry in FIRST, not by a ledger row, so its name
        // is read from the table itself; the same goes for its candidates in SECOND. The limit
        // applies to the stations of FIRST, and each one shown lists all its candidates.
        out.left(shown_name(l.first_table()[a.ambiguous[k].first]), 8) << ' ';
        const char* separator = "";
        for (Entry j : a.ambiguous[k].seconds) {
            out << separator << shown_name(l.second_table()[j]);
            separator = ", ";
        }
        out << '\n';
    }
}

}  // namespace check
