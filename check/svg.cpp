// The plan view. Ground coordinates map to pixels by one scale for both
// axes (north up); the root element carries that mapping and the two
// exaggeration scales as data attributes, so that a reader of the file can
// tie every mark back to its station. Positions are written relative to the
// plot's corner: large coordinates would lose their decimals in a viewer's
// single-precision arithmetic.
#include "check/svg.h"

#include "check/number_text.h"
#include "check/text_out.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace check {
namespace {

// Pixels throughout. The plot shrinks to fit the two maxima; the margins around it are fixed and
// leave room for the tick labels, the axis title and the four legend rows.
constexpr long double max_plot_width = 900, max_plot_height = 700;
constexpr long double left = 100, top = 50, right_margin = 40, axis_room = 50, legend_room = 110;
// The legend has fixed offsets of up to 520 pixels from the left edge, so a tall, narrow plot
// still needs this much width.
constexpr long double min_width = 760;
constexpr int max_ticks = 12;

// The largest of 1, 2 and 5 times a power of ten that is not above x (x > 0).
long double nice_below(long double x) {
    // p is the power of ten at or below x and f its leading factor, 1 up to 10. For x = 370, p is
    // 100 and f is 3.7, which gives 200. Zero or a negative x has no usable logarithm, so callers
    // check first.
    long double p = std::pow(10.0L, std::floor(std::log10(x)));
    long double f = x / p;
    return (f >= 5 ? 5 : f >= 2 ? 2 : 1) * p;
}

// Enough decimals to tell apart multiples of the step.
int decimals_for(long double step) {
    // A step of 0.05 gives 1.3, rounded up to 2 decimals; a step of 20 gives a negative number,
    // clamped to 0. The 1e-9 keeps a logarithm that lands a hair above a whole number, as for
    // 0.01, from asking for one decimal too many.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9L)), 0, 8);
}

NumberText px(long double v) { return hundredths_text(v); }

// A value of the mapping, whatever its size, to 12 digits: a millionth of a
// pixel on the widest plan, and fewer than the digits in which the extended
// arithmetic of one platform and the double arithmetic of another agree.
std::string mapping(long double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.12Lg", v);
    return text;
}

// Text content or attribute value: markup escaped, the bytes of a name above
// 127 taken as Latin-1 characters, control characters shown as "?".
void escaped(TextOut& out, std::string_view text) {
    // The unsigned type matters: with a signed char the bytes above 127 would be negative and fail
    // the 0x80 test.
    for (unsigned char c : text) {
        switch (c) {
        case '&': out << "&amp;"; break;
        case '<': out << "&lt;"; break;
        case '>': out << "&gt;"; break;
        case '"': out << "&quot;"; break;
        default:
            if (c >= 0x80) {
                // Two hex digits at most, so the longest reference, such as "&#xE9;", takes 6
                // characters and the terminator.
                char ref[8];
                std::snprintf(ref, sizeof ref, "&#x%X;", c);
                out << std::string_view(ref);
            } else {
                // XML 1.0 does not allow most control characters, even as references; one raw byte
                // of that kind would make the whole file unreadable. Tab is allowed and kept.
                out << (c < 0x20 && c != '\t' ? '?' : static_cast<char>(c));
            }
        }
    }
}

// Widens [lo, hi] by the pad on either side, and by a few units of the last
// place where the pad is lost in the size of the coordinates.
void widen(long double& lo, long double& hi, long double pad) {
    lo -= pad, hi += pad;
    // The range must end up wider than zero, because lay_out divides by it. At a coordinate of
    // 1e20 a pad of 1 vanishes in the rounding, and only then is the relative amount below used.
    if (hi > lo) return;
    long double ulps = std::max(std::fabs(lo), std::fabs(hi)) * 1e-15L;
    lo -= ulps, hi += ulps;
}

// The bounding box of the drawn positions. A station lacking either coordinate is ignored here,
// just as it is not drawn.
struct Extent {
    long double e_min = 0, e_max = 0, n_min = 0, n_max = 0;
    bool any = false;
    void take(const Station& s) {
        if (!present(s.easting) || !present(s.northing)) return;
        long double e = s.easting, n = s.northing;
        // The first station sets all four bounds. Starting from the zeros instead would stretch
        // the box to the origin and squeeze distant stations into a corner.
        if (!any) {
            e_min = e_max = e;
            n_min = n_max = n;
            any = true;
        }
        e_min = std::min(e_min, e), e_max = std::max(e_max, e);
        n_min = std::min(n_min, n), n_max = std::max(n_max, n);
    }
};

// Writes the drawing in one pass over the stream. lay_out fills the extent and the scales that all
// later steps read, and stations counts what legend reports. The inputs and findings are held by
// reference and must outlive the object.
class Plan {
public:
    Plan(TextOut& out, const Inputs& in, const Findings& f) : out_(out), in_(in), f_(f) {}
    void write();

private:
    bool placed(const Station& s) const { return present(s.easting) && present(s.northing); }
    long double x(long double e) const { return left + (e - ext_.e_min) * scale_; }
    // Pixel y grows downward, so northing is measured down from the northern edge. With n_max 1210
    // and a scale of 4, a northing of 1200 lies 40 pixels below the top of the frame.
    long double y(long double n) const { return top + (ext_.n_max - n) * scale_; }
    void lay_out();
    void header();
    void axes();
    void stations();
    void differences();
    void legend();
    void scale_bar(long double x0, long double y0, long double metres, long double px_per_metre);

    TextOut& out_;
    const Inputs& in_;
    const Findings& f_;
    Extent ext_;
    long double scale_ = 1, plot_w_ = 0, plot_h_ = 0, width_ = 0, height_ = 0;
    long double vector_scale_ = 0, bar_scale_ = 0;  // pixels per metre of difference
    // Counted up by stations() and printed by legend(), so it is final only once the stations are
    // written.
    std::size_t unplaced_ = 0;
};

void Plan::lay_out() {
    for (std::size_t i = 0; i < in_.first.count(); ++i) ext_.take(in_.first[i]);
    for (std::size_t i = 0; i < in_.second.count(); ++i) {
        // A station in both files is drawn at its FIRST position, so only stations missing from
        // FIRST add their SECOND position to the extent.
        if (only_in(in_.first, in_.second[i])) ext_.take(in_.second[i]);
    }
    long double span = std::max(ext_.e_max - ext_.e_min, ext_.n_max - ext_.n_min);
    // A twentieth of the larger span on each side: 200 m gets 10 m. A single station, or none, has
    // no span and gets 1 m, which makes a window 2 m wide.
    long double pad = span > 0 ? span / 20 : 1;
    widen(ext_.e_min, ext_.e_max, pad);
    widen(ext_.n_min, ext_.n_max, pad);
    // The smaller ratio fits both axes. A ground extent of 220 by 110 m gives 900 / 220 = 4.09
    // against 700 / 110 = 6.36, so the scale is 4.09 and the plot 900 by 450 pixels.
    scale_ = std::min(max_plot_width / (ext_.e_max - ext_.e_min), max_plot_height / (ext_.n_max - ext_.n_min));
    plot_w_ = (ext_.e_max - ext_.e_min) * scale_;
    plot_h_ = (ext_.n_max - ext_.n_min) * scale_;
    // Whole pixels, so that a screenshot of that size shows the whole plan.
    width_ = std::ceil(std::max(left + plot_w_ + right_margin, min_width));
    height_ = std::ceil(top + plot_h_ + axis_room + legend_room);
    // The longest vector becomes a tenth of the plot's width: 0.05 m on 900 pixels gives 90 / 0.05
    // = 1800 pixels per metre. Without any difference the scale stays 0, which legend() takes as
    // "none".
    if (f_.distance.count() > 0 && f_.distance.largest() > 0) vector_scale_ = plot_w_ / 10 / f_.distance.largest();
    // The largest elevation difference keeps its sign, so its magnitude is taken before it sets
    // the scale. The longest bar is a twentieth of the plot's width.
    long double z = std::fabs(f_.elevation.largest());
    if (f_.elevation.count() > 0 && z > 0) bar_scale_ = plot_w_ / 20 / z;
}

void Plan::header() {
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << px(width_).view() << "\" height=\""
         << px(height_).view() << "\" viewBox=\"0 0 " << px(width_).view() << ' ' << px(height_).view() << "\"";
    // The mapping: x = data-x0 + (E - data-e0) * data-scale, y = data-y0 + (data-n0 - N) * data-scale.
    out_ << " data-e0=\"" << mapping(ext_.e_min) << "\" data-n0=\"" << mapping(ext_.n_max) << "\" data-x0=\""
         << px(left).view() << "\" data-y0=\"" << px(top).view() << "\" data-scale=\"" << mapping(scale_)
         << "\" data-vector-scale=\"" << mapping(vector_scale_) << "\" data-bar-scale=\"" << mapping(bar_scale_)
         << "\" data-legend-top=\"" << px(top + plot_h_ + axis_room).view() << "\">\n";
    out_ << "<title>";
    escaped(out_, in_.first_name);
    out_ << " minus ";
    escaped(out_, in_.second_name);
    // The two-class rules outrank the single-class ones, so "beyond" turns a vector or bar red.
    // The arrowhead has its own fill and does not follow the line's colour, hence a second marker
    // in red.
    out_ << "</title>\n<style>\n"
            "text{font:12px sans-serif;fill:#000}\n"
            ".frame{fill:none;stroke:#000}\n"
            ".tick{stroke:#000}\n"
            ".both{fill:#222}\n"
            ".one{fill:#fff;stroke:#222;stroke-width:1.2}\n"
            ".vector{stroke:#1f5fbf;stroke-width:1.5;marker-end:url(#arrow)}\n"
            ".bar{stroke:#2e8b57;stroke-width:3}\n"
            ".vector.beyond{stroke:#e00000;marker-end:url(#arrow-beyond)}\n"
            ".bar.beyond{stroke:#e00000}\n"
            "</style>\n<defs>\n"
            "<marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"4\" "
            "markerHeight=\"4\" orient=\"auto\"><path d=\"M0,0L10,5L0,10z\" fill=\"#1f5fbf\"/></marker>\n"
            "<marker id=\"arrow-beyond\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"4\" "
            "markerHeight=\"4\" orient=\"auto\"><path d=\"M0,0L10,5L0,10z\" fill=\"#e00000\"/></marker>\n"
            "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    out_ << "<text x=\"" << px(left).view() << "\" y=\"24\">";
    escaped(out_, in_.first_name);
    out_ << " minus ";
    escaped(out_, in_.second_name);
    out_ << "</text>\n";
}

void Plan::axes() {
    out_ << "<rect class=\"frame\" x=\"" << px(left).view() << "\" y=\"" << px(top).view() << "\" width=\""
         << px(plot_w_).view() << "\" height=\"" << px(plot_h_).view() << "\"/>\n";
    long double bottom = top + plot_h_;
    for (int axis = 0; axis < 2; ++axis) {
        long double lo = axis == 0 ? ext_.e_min : ext_.n_min, hi = axis == 0 ? ext_.e_max : ext_.n_max;
        // The step lies between two fifths and the whole of a fifth of the range, so an axis spans
        // from 5 to about 12 steps.
        long double step = nice_below((hi - lo) / 5);
        int decimals = decimals_for(step);
        // The first multiple of the step inside the range. From 990 to 1210 the step is 20 and 990
        // / 20 = 49.5 rounds up to 50, so ticks run from 1000 to 1200.
        long double first = std::ceil(lo / step);
        for (int k = 0; k < max_ticks; ++k) {
            // Each tick is multiplied out from its index, so rounding errors do not add up along
            // the axis.
            long double v = (first + k) * step;
            if (v > hi) break;
            if (axis == 0) {
                long double at = x(v);
                out_ << "<line class=\"tick\" x1=\"" << px(at).view() << "\" y1=\"" << px(bottom).view()
                     << "\" x2=\"" << px(at).view() << "\" y2=\"" << px(bottom + 5).view() << "\"/><text x=\""
                     << px(at).view() << "\" y=\"" << px(bottom + 18).view() << "\" text-anchor=\"middle\">"
                     << decimal_text(v, decimals).view() << "</text>\n";
            } else {
                long double at = y(v);
                out_ << "<line class=\"tick\" x1=\"" << px(left - 5).view() << "\" y1=\"" << px(at).view()
                     << "\" x2=\"" << px(left).view() << "\" y2=\"" << px(at).view() << "\"/><text x=\""
                     << px(left - 8).view() << "\" y=\"" << px(at + 4).view() << "\" text-anchor=\"end\">"
                     << decimal_text(v, decimals).view() << "</text>\n";
            }
        }
    }
    out_ << "<text x=\"" << px(left + plot_w_ / 2).view() << "\" y=\"" << px(bottom + 36).view()
         << "\" text-anchor=\"middle\">E(X), metres</text>\n";
    out_ << "<text x=\"" << px(left).view() << "\" y=\"" << px(top - 8).view()
         << "\" text-anchor=\"end\">N(Y), metres</text>\n";
}

void Plan::stations() {
    for (std::size_t i = 0; i < in_.first.count(); ++i) {
        const Station& s = in_.first[i];
        if (!placed(s)) {
            ++unplaced_;
            continue;
        }
        // Stations found in both files are drawn here once, filled; the second loop passes over
        // them and adds only those missing from FIRST.
        bool one = only_in(in_.second, s);
        out_ << "<circle class=\"" << (one ? "one only-first" : "both") << "\" cx=\"" << px(x(s.easting)).view()
             << "\" cy=\"" << px(y(s.northing)).view() << "\" r=\"" << (one ? "3.5" : "2.5") << "\"><title>";
        escaped(out_, shown_name(s));
        out_ << "</title></circle>\n";
    }
    for (std::size_t i = 0; i < in_.second.count(); ++i) {
        const Station& s = in_.second[i];
        if (!only_in(in_.first, s)) continue;
        if (!placed(s)) {
            ++unplaced_;
            continue;
        }
        // A rectangle is placed by its corner, so half its 7 pixels is taken off to centre it on
        // the station.
        out_ << "<rect class=\"one only-second\" x=\"" << px(x(s.easting) - 3.5L).view() << "\" y=\""
             << px(y(s.northing) - 3.5L).view() << "\" width=\"7\" height=\"7\"><title>";
        escaped(out_, shown_name(s));
        out_ << "</title></rect>\n";
    }
}

void Plan::differences() {
    for (std::size_t i = 0; i < in_.second.count(); ++i) {
        Pair p = pair_of(in_.first, in_.second[i], in_.tolerances);
        // Differences hang on the FIRST position; without a partner or a full position there is
        // nowhere to draw them.
        if (p.first == nullptr || !placed(*p.first)) continue;
        long double x0 = x(p.first->easting), y0 = y(p.first->northing);
        // A vector needs both components, while the bar below depends on the elevation alone, so a
        // station can have either one without the other.
        if (p.north && p.east) {
            out_ << "<line class=\"vector" << (p.broken & horizontal ? " beyond" : "") << "\" x1=\""
                 << px(x0).view() << "\" y1=\"" << px(y0).view() << "\" x2=\""
                 << px(x0 + p.d.east * vector_scale_).view() << "\" y2=\""
                 << px(y0 - p.d.north * vector_scale_).view() << "\"><title>";
            escaped(out_, shown_name(in_.second[i]));
            out_ << "</title></line>\n";
        }
        // Set 5 pixels to the right to stay clear of the station's mark. A positive difference is
        // subtracted from y and so points up.
        if (p.elevation) {
            out_ << "<line class=\"bar" << (p.broken & vertical ? " beyond" : "") << "\" x1=\""
                 << px(x0 + 5).view() << "\" y1=\"" << px(y0).view() << "\" x2=\"" << px(x0 + 5).view()
                 << "\" y2=\"" << px(y0 - p.d.elevation * bar_scale_).view() << "\"/>\n";
        }
    }
}

// A bar of a round number of metres of difference, with end ticks.
void Plan::scale_bar(long double x0, long double y0, long double metres, long double px_per_metre) {
    long double x1 = x0 + metres * px_per_metre;
    // The path goes down 4 pixels, across and up again. It needs fill="none" because the tick
    // class sets only the stroke, and SVG would otherwise fill the shape black.
    out_ << "<path class=\"tick\" fill=\"none\" stroke-width=\"1.5\" d=\"M" << px(x0).view() << ','
         << px(y0 - 4).view() << "V" << px(y0).view() << "H" << px(x1).view() << "V" << px(y0 - 4).view()
         << "\"/><text x=\"" << px(x1 + 6).view() << "\" y=\"" << px(y0 + 4).view() << "\">"
         << decimal_text(metres, decimals_for(metres)).view() << " m</text>\n";
}

// Two decimals below 10, whole numbers from there on: 1800 pixels per metre of difference over a
// ground scale of 4.09 reads "440".
NumberText times(long double ratio) { return decimal_text(ratio, ratio < 10 ? 2 : 0); }

void Plan::legend() {
    long double y0 = top + plot_h_ + axis_room + 10;
    // Baselines of the rows, 22 pixels apart. Row 3 sits 76 pixels below the legend's top, within
    // legend_room; a further row would need that constant checked.
    auto line_at = [&](int row) { return y0 + 22 * row; };
    out_ << "<circle class=\"both\" cx=\"" << px(left + 4).view() << "\" cy=\"" << px(line_at(0) - 4).view()
         << "\" r=\"2.5\"/><text x=\"" << px(left + 14).view() << "\" y=\"" << px(line_at(0)).view()
         << "\">in both files</text>\n";
    out_ << "<circle class=\"one\" cx=\"" << px(left + 124).view() << "\" cy=\"" << px(line_at(0) - 4).view()
         << "\" r=\"3.5\"/><text x=\"" << px(left + 134).view() << "\" y=\"" << px(line_at(0)).view()
         << "\">only in FIRST</text>\n";
    out_ << "<rect class=\"one\" x=\"" << px(left + 240.5L).view() << "\" y=\"" << px(line_at(0) - 7.5L).view()
         << "\" width=\"7\" height=\"7\"/><text x=\"" << px(left + 254).view() << "\" y=\""
         << px(line_at(0)).view() << "\">only in SECOND (at its SECOND position)</text>\n";
    if (unplaced_ > 0) {
        out_ << "<text x=\"" << px(left + 520).view() << "\" y=\"" << px(line_at(0)).view() << "\">" << unplaced_
             << " without a position, not drawn</text>\n";
    }

    out_ << "<text x=\"" << px(left).view() << "\" y=\"" << px(line_at(1)).view()
         << "\">Vectors: horizontal difference FIRST minus SECOND";
    if (vector_scale_ > 0) {
        out_ << ", enlarged " << times(vector_scale_ / scale_).view() << " times; scale bar:";
        out_ << "</text>\n";
        // The bar stands for a round length no longer than the longest vector: 0.02 m where that
        // is 0.037 m. The test above also keeps zero away from nice_below.
        scale_bar(left + 470, line_at(1), nice_below(f_.distance.largest()), vector_scale_);
    } else {
        out_ << ": none</text>\n";
    }
    out_ << "<text x=\"" << px(left).view() << "\" y=\"" << px(line_at(2)).view()
         << "\">Bars: elevation difference, up where FIRST is higher";
    if (bar_scale_ > 0) {
        out_ << ", enlarged " << times(bar_scale_ / scale_).view() << " times; scale bar:";
        out_ << "</text>\n";
        scale_bar(left + 470, line_at(2), nice_below(std::fabs(f_.elevation.largest())), bar_scale_);
    } else {
        out_ << ": none</text>\n";
    }
    const Tolerances& t = in_.tolerances;
    // The red sample appears only when a tolerance was given. Its figures come from the exact
    // text, not from the nearest double.
    if (t.horizontal || t.vertical) {
        out_ << "<line class=\"vector beyond sample\" x1=\"" << px(left).view() << "\" y1=\"" << px(line_at(3) - 4).view()
             << "\" x2=\"" << px(left + 24).view() << "\" y2=\"" << px(line_at(3) - 4).view()
             << "\"/><text x=\"" << px(left + 32).view() << "\" y=\"" << px(line_at(3)).view()
             << "\">beyond tolerance:";
        if (t.horizontal) out_ << " horizontal " << t.horizontal->text() << " m";
        if (t.horizontal && t.vertical) out_ << ',';
        if (t.vertical) out_ << " vertical " << t.vertical->text() << " m";
        out_ << "</text>\n";
    }
}

// The layout must come first, and the stations before the legend that prints their unplaced count.
// SVG paints in file order, so vectors and bars lie over the station marks.
void Plan::write() {
    lay_out();
    header();
    axes();
    stations();
    differences();
    legend();
    out_ << "</svg>\n";
}

}  // namespace

void write_svg(std::FILE* stream, const Inputs& in, const Findings& findings) {
    TextOut out(stream);
    Plan(out, in, findings).write();
}

}  // namespace check
