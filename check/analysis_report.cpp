// The analysis sections. Their station lines show the differences as the
// beyond list does: each in a column of 11, the horizontal distance after.
// A share is shown in tenths of a per cent, worked out in whole numbers.
#include "check/analysis_report.h"

#include "check/analysis/significance.h"
#include "check/analysis/tenths.h"
#include "check/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace check {
namespace {

// Width of each difference column. The heading below is spaced by hand for this width plus the
// blank between columns, so a change here needs the heading respaced too.
constexpr std::size_t number_width = 11;

// The beyond list's heading, after its word "station".
const char* const station_heading = "          N(Y)        E(X)           Z  horizontal";

// A share that rounds to 0.0 but is not 0 is shown as "< 0.1 %", one that
// rounds to 100.0 but is not all as "> 99.9 %", so that a few stations among
// many do not read as none.
std::string share(std::size_t part, std::size_t whole) {
    // With nothing compared there is no share, and the division below would be by zero.
    if (whole == 0) return "-";
    // Adding half the divisor before the division rounds to the nearest tenth of a per cent, a
    // half upwards: 1 of 3 gives 2003 / 6 = 333, shown as 33.3 %, and 1 of 16 gives 2016 / 32 =
    // 63, shown as 6.3 %.
    unsigned long long permille = (2000ull * part + whole) / (2ull * whole);
    // 1 of 3000 gives 5000 / 6000 = 0 and is caught here; 1 of 2000 gives 4000 / 4000 = 1 and is
    // shown as 0.1 %.
    if (permille == 0 && part > 0) return "< 0.1 %";
    // The same at the other end: 2999 of 3000 comes to 1000 though one station is missing.
    if (permille == 1000 && part < whole) return "> 99.9 %";
    return std::to_string(permille / 10) + "." + std::to_string(permille % 10) + " %";
}

std::string metres(double x) { return std::string(decimal_text(x).view()) + " m"; }

// A length is shown by its own text, not by way of a double and decimal_text.
std::string metres(const Length& length) { return length.text() + " m"; }

const char* model_text(Model m) {
    switch (m) {
    case Model::shift: return "shift (E, N and Z translations)";
    case Model::rigid: return "rigid (plane rotation and E, N shift; Z shift)";
    case Model::helmert: return "helmert (plane rotation, scale and E, N shift; Z shift)";
    case Model::similarity: return "similarity (3D rotation, scale and shift; 7 parameters)";
    }
    // Reached by a value outside the cases above. With no default in the switch, a compiler can
    // warn when a model is added without its text.
    return "";
}

// Decimals enough to show two significant digits of a standard error, and
// at least the given ones; a value is shown with its error's decimals. One
// below a nanometre (or a nanosecond of arc, a nano-ppm) is the arithmetic's
// noise of an exact fit: shown as 0.
int decimals_for(double error, int least) {
    // Written as a negated comparison so that a NaN also ends here. Zero and infinity must not
    // reach the logarithm below, whose result could then not be converted to int.
    if (!(error >= 1e-9) || !std::isfinite(error)) return least;
    // The floor of the logarithm is the place of the first significant digit, and one decimal more
    // shows the second: 0.00123 gives floor(-2.91) = -3, so 4 decimals and 0.0012. An error of 25
    // gives 0 and is raised to the given least; the cap of 9 stops at the nanometre. The least
    // must itself not exceed 9, or the clamp is undefined.
    return std::clamp(1 - static_cast<int>(std::floor(std::log10(error))), least, 9);
}

// The value serves as its own error, so a small sigma0 or RMS keeps two significant digits:
// 0.00002 is shown with 6 decimals, where the usual 4 would read as 0.
std::string metres_of_error(double x) { return std::string(decimal_text(x, decimals_for(x, 4)).view()) + " m"; }

// Prints one row of the parameter table. With redundancy, the value takes as many decimals as its
// standard error needs, at least those given: an error of 0.00042 with 4 given shows both at 5.
// Without redundancy there is no error to go by, so the given decimals stand and a dash fills the
// column.
void parameter_line(TextOut& out, std::string_view label, const Estimate& e, int decimals, bool redundant) {
    int d = redundant ? decimals_for(e.standard_error, decimals) : decimals;
    out << "  ";
    out.left(label, 18);
    out.right(decimal_text(e.value, d), 12) << ' ';
    if (redundant) {
        out.right(decimal_text(e.standard_error, d), 12) << '\n';
    } else {
        out.right("-", 12) << '\n';
    }
}

// An angle in seconds of arc as degrees, minutes and seconds: -1 deg 02' 03.400".
std::string dms(double seconds) {
    // Rounded once, to whole thousandths of a second, before it is split, so that a carry runs
    // through all the parts: 59.9996 becomes 60000 and reads 0 deg 01' 00.000", never 60 seconds.
    // The sign is taken off here and put in front as text, since a degree part of 0 could not
    // carry it.
    long long u = std::llround(std::fabs(seconds) * 1000);
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld deg %02lld' %02lld.%03lld\"", seconds < 0 ? "-" : "", u / 3600000,
                  u / 60000 % 60, u / 1000 % 60, u % 1000);
    return text;
}

// States the sense of the rotations in the table above it, and repeats in degrees, minutes and
// seconds each one larger than a degree (3600 seconds), which is hard to read in seconds alone.
void rotation_note(TextOut& out, const FitResult& f) {
    if (f.model == Model::similarity) {
        out << "  rotations anticlockwise about each axis, seen from its positive end (about Z: E toward N)";
        const char* axes[3] = {"E(X)", "N(Y)", "Z"};
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(f.rotation[k].value) > 3600) out << "; about " << axes[k] << ' ' << dms(f.rotation[k].value);
        }
        out << '\n';
        return;
    }
    // The plane models turn about Z alone, which is index 2. A positive angle turns E toward N; a
    // rotation of exactly 0 takes the anticlockwise wording.
    out << (f.rotation[2].value < 0 ? "  rotation clockwise, N toward E" : "  rotation anticlockwise, E toward N");
    if (std::fabs(f.rotation[2].value) > 3600) out << ": " << dms(f.rotation[2].value);
    out << '\n';
}

std::string redundancy_text(double r) {
    // The redundancy is a double and need not be whole. Within half a unit of the second decimal
    // it is shown as a whole number: 7.996 reads 8, while 7.49 stays 7.49.
    double whole = std::round(r);
    return std::fabs(r - whole) < 0.005 ? std::to_string(static_cast<long long>(whole))
                                        : std::string(decimal_text(r, 2).view());
}

void variance_line(TextOut& out, const char* what, double sigma0, double redundancy, double sigma) {
    out << "    " << what;
    // test_variance needs a redundancy above 0. The threshold of a half keeps a rounding remainder
    // from counting as a degree of freedom, and the negated form takes a NaN the same way.
    if (!(redundancy > 0.5)) {
        out << ": no redundancy\n";
        return;
    }
    VarianceTest t = test_variance(sigma0, redundancy, sigma);
    // Indexed by VarianceTest::Verdict, so the words must keep the order of its enumerators.
    static const char* const verdicts[] = {"accepted", "too small", "too large"};
    out << ' ' << decimal_text(t.ratio, 2).view() << " on " << redundancy_text(redundancy)
        << " degrees of freedom: " << verdicts[t.verdict] << '\n';
}

// How the loop decided each component: the rest of the stations-used line,
// then a line for each component tested by its normalised residual.
void loop_lines(TextOut& out, const RobustFit& r, const Tolerances& t) {
    auto part = [&](const std::optional<Length>& tolerance) {
        return tolerance ? "beyond " + tolerance->text() + " m" : std::string("by the normalised residual");
    };
    // With at least one tolerance the two components are described separately, as each may be
    // decided in its own way; with none, one phrase covers both. The bracket opened here is closed
    // by one of the two endings below.
    if (t.horizontal || t.vertical) {
        out << " (robust: horizontally " << part(t.horizontal) << ", vertically " << part(t.vertical);
    } else {
        out << " (robust: by the normalised residuals";
    }
    // With both tolerances set no component goes by its normalised residual, so there is no shared
    // level, test count or limit to report.
    if (t.horizontal && t.vertical) {
        out << ")\n";
        return;
    }
    // The cast cuts off any fraction: 0.05 reads as 5, but a level of 0.025 would read as 2.
    out << "; " << std::to_string(static_cast<int>(family_error * 100)) << " % in all over the site's " << r.tests
        << " tests)\n";
    auto limit = [&](const char* what, double critical, const char* dof) {
        out << "    " << what << ": the normalised residual's square beyond " << decimal_text(critical, 2).view()
            << " (chi-square, " << dof << ")\n";
    };
    if (!t.horizontal) limit("horizontally", r.critical_horizontal, "2 degrees of freedom");
    if (!t.vertical) limit("vertically", r.critical_vertical, "1 degree of freedom");
}

// The rows of a role in the fit (failing its test only, when asked),
// largest test first, file order among equals. A row of SECOND's station is
// its entry.
std::vector<std::size_t> by_test(const Inputs& in, FitRole role, bool failing_only) {
    const Analysis& a = in.analysis;
    // Takes a ledger row to its observation and reads that one's test value, so the fit must exist
    // before by_test is called.
    auto test = [&](std::size_t i) { return a.fit->test[a.observation_of[i]]; };
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < in.ledger.size(); ++i) {
        // The role is compared first, so no test value is looked up here for a row of another
        // role. A value above 1 means that a component is over its limit.
        if (in.ledger[i].role == role && (!failing_only || test(i) > 1)) out.push_back(i);
    }
    // Stability is what keeps equal test values in file order, since the rows were gathered in
    // ledger order.
    std::stable_sort(out.begin(), out.end(), [&](std::size_t x, std::size_t y) { return test(x) > test(y); });
    return out;
}

// The names of SECOND's stations of the rows.
void name_list(TextOut& out, const Ledger& ledger, const std::vector<std::size_t>& rows, bool list_all) {
    // The first separator is the colon that ends the caller's sentence, so callers leave their
    // line open, usually after limit_note.
    const char* separator = ": ";
    for (std::size_t k = 0; k < rows.size() && (list_all || k < listed_names); ++k) {
        out << separator << shown_name(ledger.second(ledger[rows[k]]));
        separator = ", ";
    }
    out << '\n';
}

}  // namespace

// Announces a cut but does not make it: the caller's loop must stop at listed_names under the same
// list_all, or the note and the list disagree.
void limit_note(TextOut& out, std::size_t count, bool list_all) {
    if (!list_all && count > listed_names) out << " (the first " << listed_names << "; --list shows all)";
}

// Writes the four columns in the order of station_heading, with a dash for each difference not
// formed. It ends without a blank or a newline, so the caller can add a further column.
void difference_columns(TextOut& out, const Values& v) {
    out.right(v.has(north_formed) ? difference_text(v.north).view() : "-", number_width) << ' ';
    out.right(v.has(east_formed) ? difference_text(v.east).view() : "-", number_width) << ' ';
    out.right(v.has(elevation_formed) ? difference_text(v.elevation).view() : "-", number_width) << ' ';
    out.right(v.has_distance() ? distance_text(v).view() : "-", number_width);
}

void write_fit_section(TextOut& out, const Inputs& in, bool list_all) {
    // Must come before the fit is dereferenced below.
    if (!in.fitted()) return;
    const Analysis& a = in.analysis;
    const AnalysisOptions& an = in.options.analysis;
    const RobustFit& r = *a.fit;
    const FitResult& f = r.fit;
    const bool plane = f.model != Model::similarity;
    // The same threshold as in variance_line. In the similarity model this one flag serves every
    // parameter, Z included.
    const bool redundant = f.redundancy_horizontal > 0.5;
    out << "Best fit of FIRST onto SECOND: " << model_text(f.model) << '\n';
    out << "  about the centroid of the stations used: E(X) " << decimal_text(f.centroid[0]).view() << ", N(Y) "
        << decimal_text(f.centroid[1]).view();
    if (f.vertical) out << ", Z " << decimal_text(f.centroid[2]).view();
    out << '\n';
    out << "  parameter                value   std error\n";
    parameter_line(out, "shift E(X) m", f.shift[0], 4, redundant);
    parameter_line(out, "shift N(Y) m", f.shift[1], 4, redundant);
    // In the plane models the Z shift goes by the vertical redundancy, which can differ from the
    // horizontal: two stations with E, N and Z leave a helmert fit 4 - 4 = 0 in the plane but 2 -
    // 1 = 1 in Z, so the Z shift alone gets a standard error.
    if (f.vertical) parameter_line(out, "shift Z m", f.shift[2], 4, plane ? f.redundancy_vertical > 0.5 : redundant);
    if (f.model != Model::shift) {
        if (plane) {
            parameter_line(out, "rotation \"", f.rotation[2], 3, redundant);
        } else {
            parameter_line(out, "rotation E(X) \"", f.rotation[0], 3, redundant);
            parameter_line(out, "rotation N(Y) \"", f.rotation[1], 3, redundant);
            parameter_line(out, "rotation Z \"", f.rotation[2], 3, redundant);
        }
    }
    if (f.model == Model::helmert || f.model == Model::similarity) parameter_line(out, "scale ppm", f.scale, 3, redundant);
    if (f.model != Model::shift) rotation_note(out, f);
    if (!redundant) out << "  no redundancy: the fit is exact on its stations, with no standard errors and no test\n";
    out << "  sigma0 " << metres_of_error(f.sigma0) << " (standard deviation of unit weight; " << f.observations
        << " observations, " << f.unknowns << " unknowns)\n";
    out << "  sigma0 horizontally " << metres_of_error(f.sigma0_horizontal) << " (redundancy "
        << redundancy_text(f.redundancy_horizontal) << ")";
    if (f.vertical) {
        out << ", vertically " << metres_of_error(f.sigma0_vertical) << " (redundancy "
            << redundancy_text(f.redundancy_vertical) << ")";
    }
    out << '\n';
    if (an.sigma) {
        const Sigma s = an.sigmas();
        out << "  sigma0 over the sigma of a residual, S sqrt 2 (--sigma), by chi-square at 95 %\n";
        variance_line(out, "horizontally", f.sigma0_horizontal, f.redundancy_horizontal, s.horizontal);
        if (f.vertical) variance_line(out, "vertically", f.sigma0_vertical, f.redundancy_vertical, s.vertical);
    }
    // The RMS values are stored E, N, Z but shown N first, as in the station columns, hence index
    // 1 before index 0.
    out << "  RMS of the residuals of the stations used: N(Y) " << metres_of_error(r.rms[1]) << ", E(X) "
        << metres_of_error(r.rms[0]);
    if (f.vertical) out << ", Z " << metres_of_error(r.rms[2]);
    out << '\n';
    if (plane && !f.vertical) out << "  no Z in both files: no Z shift\n";
    if (an.fit_by_position) {
        out << "  with the " << a.fitted_on_positions
            << " pairs by position of FIRST as read (--fit-by-position); the pairs below are those of FIRST as "
               "fitted\n";
    } else if (a.fitted_on_positions > 0) {
        out << "  no station compared by name: fitted on the " << a.fitted_on_positions
            << " pairs by position of FIRST as read; the pairs below are those of FIRST as fitted\n";
    }
    // The stations left out are counted among the candidates, so this unsigned difference cannot
    // wrap.
    std::size_t used = r.candidates - r.left_out;
    out << "  stations used " << used << " of " << r.candidates << ", left out " << r.left_out;
    if (!an.stable.empty()) {
        out << " (fitted on the stations named in " << an.stable << ")\n";
        // Named stations stay in the fit whatever their test says, as no loop runs to drop them.
        // Those that fail are therefore reported as a warning, the worst first.
        std::vector<std::size_t> failing = by_test(in, FitRole::used, true);
        if (!failing.empty()) {
            out << "  warning: " << failing.size() << (failing.size() == 1 ? " station" : " stations") << " named in "
                << an.stable << " failing the test of the fit";
            limit_note(out, failing.size(), list_all);
            name_list(out, in.ledger, failing, list_all);
        }
    } else {
        loop_lines(out, r, in.tolerances());
    }
    const std::vector<std::size_t>& unchecked = in.findings.unchecked;
    if (!unchecked.empty()) {
        out << "  not checked: " << unchecked.size() << (unchecked.size() == 1 ? " station" : " stations")
            << " with neither E and N nor Z in both files";
        limit_note(out, unchecked.size(), list_all);
        name_list(out, in.ledger, unchecked, list_all);
    }
    if (r.left_out == 0) return;
    out << "Left out of the fit: " << r.left_out << (r.left_out == 1 ? " station" : " stations")
        << ", largest test first";
    limit_note(out, r.left_out, list_all);
    out << ", residuals\n";
    out << "  station" << station_heading << '\n';
    // Not restricted to failing stations: when the stable stations are named, one left out may
    // pass the test and still belongs in this list, which has to match the count in the heading.
    std::vector<std::size_t> left = by_test(in, FitRole::left_out, false);
    for (std::size_t k = 0; k < left.size() && (list_all || k < listed_names); ++k) {
        const Row& row = in.ledger[left[k]];
        out << "  ";
        out.left(shown_name(in.ledger.second(row)), 8) << ' ';
        difference_columns(out, row.shown());
        out << '\n';
    }
}

void write_bands_section(TextOut& out, const Inputs& in) {
    const Tolerances& t = in.tolerances();
    if (!t.horizontal && !t.vertical) return;
    const Findings& f = in.findings;
    out << "\nTolerance bands, counts and shares of the compared stations\n";
    out << "  component    tolerance  stations         within T          (T, 2T]        beyond 2T\n";
    // Each band's count beside its share: a share alone hides how few
    // stations a small one is.
    auto band = [&](std::size_t n, std::size_t of) {
        // Count and share together take 17 characters, which the band headings above are spaced
        // for.
        out.right(std::to_string(n), 8);
        out.right(share(n, of), 9);
    };
    // The three shares have the same base, the stations counted for this component, but each is
    // rounded by itself, so they need not add up to 100.0: three equal bands show 33.3 % each.
    auto line = [&](std::string_view label, const Length& tolerance, const Bands& b) {
        out << "  ";
        out.left(label, 12);
        out.right(tolerance.text(), 11);
        out.right(std::to_string(b.count()), 10);
        band(b.within, b.count());
        band(b.up_to_twice, b.count());
        band(b.beyond_twice, b.count());
        out << '\n';
    };
    if (t.horizontal) line("horizontal", *t.horizontal, f.horizontal_bands);
    if (t.vertical) line("vertical", *t.vertical, f.vertical_bands);
    if (!f.percentiles) return;
    // The percentiles are held in tenths of a millimetre: 123 is shown as 0.0123 m.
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
    // The order is taken as it stands in the findings; nothing is sorted here, so the list must
    // arrive with the largest first for this wording to hold.
    out << ", largest first";
    limit_note(out, n, list_all);
    out << '\n';
    out << "  station" << station_heading << "  significant\n";
    for (std::size_t k = 0; k < n && (list_all || k < listed_names); ++k) {
        const Row& r = in.ledger[significant[k]];
        out << "  ";
        out.left(shown_name(in.ledger.second(r)), 8) << ' ';
        difference_columns(out, r.shown());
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
    // The vertical radius is optional, and without it the heading names the horizontal one alone.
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
        difference_columns(out, r.shown());
        out << '\n';
    }
    std::size_t m = a.ambiguous.size();
    out << "Ambiguous by position: " << m << (m == 1 ? " station of FIRST" : " stations of FIRST");
    limit_note(out, m, list_all);
    out << (m > 0 ? ", with the stations of SECOND within the radius\n" : "\n");
    for (std::size_t k = 0; k < m && (list_all || k < listed_names); ++k) {
        out << "  ";
        // The index is one into FIRST's own table, not a ledger row as for the pairs above.
        out.left(shown_name(l.first_table()[a.ambiguous[k].first]), 8) << ' ';
        const char* separator = "";
        // The cut at listed_names applies to the stations of FIRST; for each one shown, its
        // candidates in SECOND are listed in full.
        for (Entry j : a.ambiguous[k].seconds) {
            out << separator << shown_name(l.second_table()[j]);
            separator = ", ";
        }
        out << '\n';
    }
}

}  // namespace check
