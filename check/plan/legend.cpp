// The title block and the legend. Each line of either is a row of its own,
// 18 pixels below the one before; a row's sample stands in the first 80
// pixels and its text after them, so that no two pieces meet.
#include "check/plan/legend.h"

#include "check/number_text.h"
#include "check/plan/labels.h"
#include "check/plan/svg_text.h"
#include "check/plan/text_width.h"

#include <string>
#include <vector>

namespace check {
namespace {

// Turns the run's inputs and the plan's counts into finished lines of text, then emits them as
// SVG, each legend row with a drawn sample at its left. The title has to be made first: it stores
// the left and right limits by which the legend's text is broken. Making the legend then fills its
// rows and keeps copies of the counts and scales, so that samples and texts rest on the same
// figures. Both layout heights are computed from the number of lines held, so they count only
// after the matching text is made. Writing changes nothing in the object.
constexpr long double row_height = 18, text_indent = 92, font = 12, title_top = 22;

// The kind travels as a plain int through add_row and rows_, since the header does not know this
// enum; write casts it back for sample.
enum LegendRow {
    continued_row,  // a row's text that went on over the next line
    both_row, first_row, second_row, vector_row, bar_row, tolerance_row, significant_row, cut_row, far_row,
    label_row, dots_row, thinned_row, beyond_rest_row, significant_rest_row, one_file_rest_row, unplaced_row,
    left_out_row, fit_row
};

// The order of the pushes is the order down the page. The first five rows stand in every legend,
// even where a scale is empty; row_text then says that there is no difference. fit_row is not
// chosen here: make adds it last, with a text of its own.
std::vector<LegendRow> rows_shown(const PlanCounts& c, const Tolerances& t) {
    std::vector<LegendRow> shown = {both_row, first_row, second_row, vector_row, bar_row};
    if (t.horizontal || t.vertical) shown.push_back(tolerance_row);
    if (c.significant > 0) shown.push_back(significant_row);
    if (c.cut) shown.push_back(cut_row);
    if (c.far > 0) shown.push_back(far_row);
    if (c.labelled + c.unlabelled > 0) shown.push_back(label_row);
    if (c.dots_thinned) shown.push_back(dots_row);
    if (c.thinned) shown.push_back(thinned_row);
    if (c.beyond_rest > 0) shown.push_back(beyond_rest_row);
    if (c.significant_rest > 0) shown.push_back(significant_rest_row);
    if (c.one_file_rest > 0) shown.push_back(one_file_rest_row);
    if (c.unplaced > 0) shown.push_back(unplaced_row);
    if (c.left_out > 0) shown.push_back(left_out_row);
    return shown;
}

std::string cell(const PlanCounts& c) { return std::string(decimal_text(c.cell, 0).view()) + " px"; }

// A ratio below 10 gets two decimals, since whole numbers would be too coarse there; 1250 gets
// none.
std::string times(long double ratio) { return std::string(decimal_text(ratio, ratio < 10 ? 2 : 0).view()); }

// A length with the decimals given, or those its round value needs.
std::string metres(long double m, int decimals = -1) {
    // Negative decimals ask decimals_for to derive them: 0.05 gives 2, 20 gives 0. That takes a
    // logarithm, so m must be above 0 on this path; row_text returns before it for an empty scale,
    // and fit_line passes its own number of decimals.
    return std::string(decimal_text(m, decimals < 0 ? decimals_for(m) : decimals).view()) + " m";
}

// A bar of a round number of metres of difference, with end ticks.
void scale_bar(TextOut& out, long double x0, long double y0, long double length) {
    // One stroke: from 4 px above the left end down to y0, along the length, and 4 px up again,
    // which makes both ticks.
    out << "<path class=\"tick\" fill=\"none\" stroke-width=\"1.5\" d=\"M" << px(x0).view() << ','
        << px(y0 - 4).view() << "V" << px(y0).view() << "H" << px(x0 + length).view() << "V" << px(y0 - 4).view()
        << "\"/>";
}

}  // namespace

// Stands outside the unnamed namespaces because legend.h declares it for other code too. The path
// runs through the top, right, bottom and left corners, each r from the centre, so the mark is 12
// px across, or 5 px when small.
void left_out_mark(TextOut& out, long double x, long double y, bool small) {
    long double r = small ? 2.5L : 6;
    out << "<path class=\"left-out" << (small ? " small" : "") << "\" d=\"M" << px(x).view() << ','
        << px(y - r).view() << "L" << px(x + r).view() << ',' << px(y).view() << "L" << px(x).view() << ','
        << px(y + r).view() << "L" << px(x - r).view() << ',' << px(y).view() << "z\"/>";
}

namespace {

// A 30 px arrow of the kind an outlier of that class is drawn with.
void sample_arrow(TextOut& out, std::string_view kind, long double x, long double mid) {
    out << "<line class=\"vector " << kind << " sample\" x1=\"" << px(x).view() << "\" y1=\"" << px(mid).view()
        << "\" x2=\"" << px(x + 30).view() << "\" y2=\"" << px(mid).view() << "\"/>";
}

// One group per row's sample, so that its pieces count as one.
void sample(TextOut& out, LegendRow row, const PlanCounts& c, const PlanScales& s, long double x, long double y) {
    // Returns before the group opens: a continued line belongs to the row above, and even an empty
    // group would count as one more sample.
    if (row == continued_row) return;
    // y is the baseline of the row's text; 4 px higher is about the middle of its 12 px letters.
    long double mid = y - 4;
    OneFileMarks one = one_file_marks(c.dots_thinned);
    out << "<g>";
    switch (row) {
    case both_row:
        out << "<circle class=\"both sample\" cx=\"" << px(x + 40).view() << "\" cy=\"" << px(mid).view()
            << "\" r=\"2.5\"/>";
        break;
    case first_row:
        out << "<circle class=\"only-first sample\" cx=\"" << px(x + 40).view() << "\" cy=\"" << px(mid).view()
            << "\" r=\"" << one.ring_radius << "\"/>";
        break;
    case second_row:
        // A rect is placed by its corner, so half the side is taken off the centre: a square of 5
        // px centred on x + 40 runs from x + 37.5 to x + 42.5.
        out << "<rect class=\"only-second sample\" x=\"" << px(x + 40 - one.half_square).view() << "\" y=\""
            << px(mid - one.half_square).view() << "\" width=\"" << one.square_side << "\" height=\""
            << one.square_side << "\"/>";
        break;
    case vector_row:
        // The bar's length is its round number of metres times the scale. With a longest mark of
        // 60 px at 400 px per metre, nice_below turns 0.15 m into 0.1 m, and the bar is 40 px
        // long. An empty scale leaves the group empty.
        if (s.vectors.px_per_metre > 0) scale_bar(out, x, y, s.vectors.bar_metres * s.vectors.px_per_metre);
        break;
    case bar_row:
        if (s.bars.px_per_metre > 0) scale_bar(out, x, y, s.bars.bar_metres * s.bars.px_per_metre);
        break;
    case significant_row: sample_arrow(out, "significant", x, mid); break;
    case far_row:
        // A triangle 10 px long and 10 px high, its tip to the right.
        out << "<path class=\"far sample\" d=\"M" << px(x + 45).view() << ',' << px(mid).view() << "L"
            << px(x + 35).view() << ',' << px(mid - 5).view() << "L" << px(x + 35).view() << ','
            << px(mid + 5).view() << "z\"/>";
        break;
    case tolerance_row: sample_arrow(out, "beyond", x, mid); break;
    case cut_row:
        // An arrow's line of 40 px crossed by two upright strokes 4 px apart, the sign of a cut
        // mark.
        out << "<line class=\"vector sample\" x1=\"" << px(x).view() << "\" y1=\"" << px(mid).view() << "\" x2=\""
            << px(x + 40).view() << "\" y2=\"" << px(mid).view() << "\"/><path class=\"cut sample\" d=\"M"
            << px(x + 24).view() << ',' << px(mid - 4).view() << "V" << px(mid + 4).view() << "M" << px(x + 28).view()
            << ',' << px(mid - 4).view() << "V" << px(mid + 4).view() << "\"/>";
        break;
    case left_out_row: left_out_mark(out, x + 40, mid, false); break;
    // The remaining rows are text only; their group is still written, empty.
    default: break;
    }
    out << "</g>\n";
}

// "horizontal 0.0100 m, vertical 0.0100 m", each only where given.
std::string tolerance_phrase(const Tolerances& t) {
    // Empty where neither tolerance is given, so both callers use it only after a check:
    // make_title by its own flag, row_text because rows_shown leaves the row out.
    std::string phrase;
    if (t.horizontal) phrase.append("horizontal ").append(t.horizontal->text()).append(" m");
    if (t.horizontal && t.vertical) phrase.append(", ");
    if (t.vertical) phrase.append("vertical ").append(t.vertical->text()).append(" m");
    return phrase;
}

// "beyond or cut", "beyond, significant, far from the site or cut": the kinds labelled.
std::string labelled_kinds(const PlanCounts& c, const Tolerances& t) {
    std::vector<std::string> kinds;
    if (t.horizontal || t.vertical) kinds.emplace_back("beyond");
    if (c.significant > 0) kinds.emplace_back("significant");
    if (c.far > 0) kinds.emplace_back("far from the site");
    // Added without a condition, so the list is never empty and the text can at least read "cut".
    kinds.emplace_back("cut");
    std::string text;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        // The test for the first kind comes before the one for the last, so a single kind gets no
        // " or ". With four kinds the second and third follow ", " and the fourth " or ".
        text += (k == 0 ? "" : k + 1 == kinds.size() ? " or " : ", ") + kinds[k];
    }
    return text;
}

// Gives the row's whole text, however long; add_row breaks it. It relies on rows_shown for the
// conditions of each row and does not repeat them. A kind without a text here, such as fit_row,
// gives an empty string.
std::string row_text(LegendRow row, const PlanCounts& c, const PlanScales& s, const Inputs& in) {
    const Tolerances& t = in.tolerances();
    switch (row) {
    case both_row: return "station in both files, at its position in FIRST";
    case first_row: return "station only in FIRST";
    case second_row: return "station only in SECOND, at its position in SECOND";
    case vector_row:
        // An exact comparison with 0 is enough: choose_scale leaves the default 0 untouched where
        // no size differs from 0.
        if (s.vectors.px_per_metre == 0) return "arrows: no horizontal difference";
        // The enlargement is pixels per metre of difference over pixels per metre of ground: 400
        // over 0.2 is 2000 times. The ground scale must therefore not be 0.
        return metres(s.vectors.bar_metres) + ": arrow from the position in FIRST toward the one in SECOND, " +
               "enlarged " + times(s.vectors.px_per_metre / s.ground) + " times";
    case bar_row:
        if (s.bars.px_per_metre == 0) return "bars: no elevation difference";
        return metres(s.bars.bar_metres) + ": bar of the change in elevation, up where SECOND is higher, " +
               "enlarged " + times(s.bars.px_per_metre / s.ground) + " times";
    case tolerance_row: return "red: beyond tolerance, " + tolerance_phrase(t);
    case significant_row: {
        // Red already means beyond tolerance where a tolerance is given, so significant stations
        // are then called magenta; without one, red is free for them.
        std::string what = std::string(t.horizontal || t.vertical ? "magenta" : "red") + ": significant at 95 %";
        if (const AnalysisOptions& an = in.options.analysis; an.sigma) {
            what += " (sigma of a coordinate " + an.sigma->first.text() + " m, of Z " + an.vertical_sigma().text() + " m)";
        }
        return what + (t.horizontal || t.vertical ? ", within tolerance" : "");
    }
    case far_row:
        // The note in brackets appears from 41 stations on, because place_labels takes no more
        // than most_labels, which is 40.
        return grouped(c.far) + (c.far == 1 ? " station" : " stations") + " far from the site, beyond the frame: " +
               "a pointer toward each at the frame's edge, red where beyond tolerance, its distance from the " +
               "plot's centre in its label" +
               (c.far > most_labels ? " (the first " + grouped(most_labels) + ")" : std::string());
    case cut_row: {
        // Only a scale of some length cuts.
        auto longest = [](const DifferenceScale& d, const char* what) {
            return d.px_per_metre > 0 ? std::string(decimal_text(d.longest, 0).view()) + " px (" + what + ")" : "";
        };
        // An empty scale yields an empty string, which drops its part and the " or ". With limits
        // of 60 and 40 px the row begins "cut: longer than 60 px (arrow) or 40 px (bar)".
        std::string arrow = longest(s.vectors, "arrow"), bar = longest(s.bars, "bar");
        return "cut: longer than " + arrow + (arrow.empty() || bar.empty() ? "" : " or ") + bar +
               ", its true size in its label";
    }
    case label_row:
        return "labels: " + grouped(c.labelled) + (c.labelled == 1 ? " station" : " stations") + " " +
               labelled_kinds(c, t) + ", the largest first" +
               (c.unlabelled > 0 ? "; " + grouped(c.unlabelled) + " more not labelled" : std::string());
    case dots_row:
        return grouped(c.dots) + " stations in both files thinned to a dot per cell of " + cell(c) +
               ", at their mean position";
    case thinned_row:
        return grouped(c.ordinary) + (t.horizontal || t.vertical ? " compared within tolerance" : " compared") +
               " thinned to their mean arrow and bar per cell";
    case beyond_rest_row:
        return grouped(c.beyond_rest) + " more beyond tolerance, smaller: a red dot per cell";
    case significant_rest_row:
        return grouped(c.significant_rest) + " more significant, smaller: a dot of their colour per cell";
    case one_file_rest_row: return grouped(c.one_file_rest) + " more in one file only: one mark per cell";
    case unplaced_row: return grouped(c.unplaced) + " without a position, not drawn";
    case left_out_row:
        return "left out of the fit: " + grouped(c.left_out) + (c.left_out == 1 ? " station" : " stations") +
               (c.left_out_cells ? ", " + grouped(c.left_out_drawn) + " labelled of them marked, the others a small " +
                                       "diamond per cell of " + std::string(decimal_text(c.left_out_cell, 0).view()) +
                                       " px"
                                 : std::string());
    default: return "";
    }
}

// "fit: helmert, rotation 19.831", scale 13.832 ppm, sigma0 0.0009 m;
// stations used 25 of 28, 3 left out"
std::string fit_line(const RobustFit& r) {
    const FitResult& f = r.fit;
    // Only appends the sign for arc seconds and converts nothing, so the estimate must already be
    // in seconds.
    auto seconds = [](const Estimate& e) { return std::string(decimal_text(e.value, 3).view()) + "\""; };
    std::string line = std::string("fit: ") + model_name(f.model);
    // A similarity prints three rotations, a shift none, and the other models rotation[2] alone;
    // the scale follows for helmert and similarity only. A new model would fall into the single
    // rotation without a scale.
    if (f.model == Model::similarity) {
        line += ", rotation E(X) " + seconds(f.rotation[0]) + ", N(Y) " + seconds(f.rotation[1]) + ", Z " +
                seconds(f.rotation[2]);
    } else if (f.model != Model::shift) {
        line += ", rotation " + seconds(f.rotation[2]);
    }
    if (f.model == Model::helmert || f.model == Model::similarity) {
        line += ", scale " + std::string(decimal_text(f.scale.value, 3).view()) + " ppm";
    }
    // Four fixed decimals keep a sigma0 of 0, as an exact fit gives, out of the logarithm in
    // decimals_for. The stations used are a difference, 28 - 3 = 25, so left_out must not exceed
    // candidates.
    line += ", sigma0 " + metres(f.sigma0, 4) + "; stations used " + grouped(r.candidates - r.left_out) + " of " +
            grouped(r.candidates) + ", " + grouped(r.left_out) + " left out";
    return line;
}

// "by position: 2 pairs within 0.5000 m"
std::string position_line(const Analysis& a, const LengthPair& radius) {
    std::size_t n = a.position_pairs.size();
    std::string line = "by position: " + grouped(n) + (n == 1 ? " pair" : " pairs") + " within " +
                       radius.first.text() + " m";
    if (radius.second) line += ", " + radius.second->text() + " m vertically";
    return line;
}

// The text holds file names, in which a character such as & or < would break the SVG, hence the
// escaping.
void text_line(TextOut& out, long double x, long double y, std::string_view text) {
    out << "<text x=\"" << px(x).view() << "\" y=\"" << px(y).view() << "\">";
    escaped(out, text);
    out << "</text>\n";
}

}  // namespace

// Stores the limits that add_row and both writers use later. Lines are appended to title_, so a
// second call on the same object would repeat them.
void Legend::make_title(const Inputs& in, const Findings& f, long double x, long double right) {
    x_ = x, right_ = right;
    const Tolerances& t = in.tolerances();
    bool given = t.horizontal || t.vertical;
    const Counts& n = f.counts;
    std::string counts = grouped(n.first) + " in FIRST, " + grouped(n.second) + " in SECOND, " + grouped(n.compared) +
                         " compared, " + grouped(n.only_first) + " only in FIRST, " + grouped(n.only_second) +
                         " only in SECOND";
    if (given) counts += "; " + grouped(f.beyond.size()) + " beyond tolerance";
    std::vector<std::string> lines = {std::string("FIRST: ").append(in.first_name),
                                      std::string("SECOND: ").append(in.second_name),
                                      given ? "tolerances: " + tolerance_phrase(t) : "tolerances: none given",
                                      "stations: " + counts};
    // fitted() has to imply that the fit is present: value() throws on an empty one, and make
    // reads the fit under the same test.
    if (in.fitted()) lines.push_back(fit_line(in.analysis.fit.value()));
    if (in.options.analysis.match_radius) lines.push_back(position_line(in.analysis, *in.options.analysis.match_radius));
    for (const std::string& line : lines) {
        // The title has no samples beside it, so its lines may use the full width, unlike the
        // legend's.
        for (std::string& piece : broken_lines(line, font, right - x)) title_.push_back(std::move(piece));
    }
}

// Text starts text_indent after x_, which leaves less room: limits of 20 and 820 give 800 - 92 =
// 708 px a line.
void Legend::add_row(int row, std::string_view text) {
    for (std::string& piece : broken_lines(text, font, right_ - x_ - text_indent)) {
        rows_.emplace_back(row, std::move(piece));
        // Only the first piece keeps the kind; the others are marked as continued, so that the
        // sample is drawn once.
        row = continued_row;
    }
}

// Needs the limits from make_title. Like the title's lines, rows are appended, so it is to be
// called once.
void Legend::make(const Inputs& in, const PlanCounts& c, const PlanScales& s) {
    const Tolerances& t = in.tolerances();
    for (LegendRow row : rows_shown(c, t)) add_row(row, row_text(row, c, s, in));
    if (in.fitted()) {
        add_row(fit_row, std::string("after the ") + model_name(in.analysis.fit->fit.model) +
                             " fit: FIRST's positions transformed onto SECOND, arrows and bars the residuals");
    }
    // Copied for write, which draws the samples from them and so needs nothing but the place of
    // the legend.
    counts_ = c, scales_ = s;
}

// The first baseline is at 22, so four lines put the last at 22 + 3 * 18 = 76, and the letters'
// descent is added. At least one line must exist: the size is unsigned, and 0 - 1 would wrap to a
// huge number.
long double Legend::title_bottom() const {
    return title_top + row_height * static_cast<long double>(title_.size() - 1) + font_descent * font;
}

// The 12 is the same offset at which write sets its first baseline. Ten rows give 192 px with the
// last baseline at 174, so 18 px remain below it; change both together.
long double Legend::height() const { return row_height * static_cast<long double>(rows_.size()) + 12; }

// Starts at title_top and steps by row_height, just as title_bottom reckons; if the two differed,
// the plot could run into the title.
void Legend::write_title(TextOut& out) const {
    out << "<g id=\"title\">\n";
    long double y = title_top;
    for (const std::string& line : title_) {
        text_line(out, x_, y, line);
        y += row_height;
    }
    out << "</g>\n";
}

// A row's sample and text share one baseline, and continued pieces take a full row each, which is
// why height can simply count rows_.
void Legend::write(TextOut& out, long double top) const {
    out << "<g id=\"legend\">\n";
    long double y = top + 12;
    for (const auto& [row, text] : rows_) {
        sample(out, static_cast<LegendRow>(row), counts_, scales_, x_, y);
        text_line(out, x_ + text_indent, y, text);
        y += row_height;
    }
    out << "</g>\n";
}

}  // namespace check
