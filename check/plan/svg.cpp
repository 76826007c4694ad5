// The plan view. Ground coordinates map to pixels by one scale for both
// axes (north up); the root element carries that mapping and the two
// exaggeration scales as data attributes, so that a reader of the file can
// tie every mark back to its station. Positions are written relative to the
// plot's corner: large coordinates would lose their decimals in a viewer's
// single-precision arithmetic.
//
// The marks are painted in layers, each a group of its own, so that nothing
// ordinary covers what matters: the stations, the ordinary differences, the
// stations in one file only, those left out of a fit, the differences cut at
// the longest length, the stations beyond tolerance, and last their labels. A layer with more than
// `drawn_whole` marks is thinned to one mark per cell of the picture.
#include "check/plan/svg.h"

#include "check/ledger.h"
#include "check/load.h"
#include "check/plan/grid.h"
#include "check/plan/labels.h"
#include "check/plan/legend.h"
#include "check/plan/scale.h"
#include "check/plan/site_fence.h"
#include "check/plan/svg_text.h"
#include "check/plan/text_width.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

namespace check {
namespace {

constexpr long double max_plot_width = 900, max_plot_height = 700;
constexpr long double left = 100, right_margin = 40, axis_room = 50;
// The plot's top under the title block: room for the northings' name.
constexpr long double title_room = 24;
constexpr long double min_width = 900;
constexpr int max_ticks = 12;
constexpr long double tick_font = 12;
constexpr std::size_t drawn_whole = 5000;
constexpr long double cell_size = 10;
// The differences' lengths in pixels: at the tolerance (or, where most
// differences are larger, the 95th percentile), and the longest drawn.
constexpr long double typical_vector = 20, longest_vector = 80, typical_bar = 15, longest_bar = 60;
constexpr long double bar_offset = 5;
// The arrow's head (its marker, 4 stroke widths long) and the bar's stroke, pixels.
constexpr long double arrow_head = 6, bar_stroke = 3;

// Widens [lo, hi] by the pad on either side, and by a few units of the last
// place where the pad is lost in the size of the coordinates.
void widen(long double& lo, long double& hi, long double pad) {
    lo -= pad, hi += pad;
    if (hi > lo) return;
    long double ulps = std::max(std::fabs(lo), std::fabs(hi)) * 1e-15L;
    lo -= ulps, hi += ulps;
}

bool placed(const Station& s) { return present(s.easting) && present(s.northing); }

// Whole pixels, so that a screenshot of that size shows the whole plan (a
// plot of a whole number of pixels, give or take a rounding, adds none).
long double whole(long double v) { return std::ceil(v - 1e-6L); }

struct Extent {
    long double e_min = 0, e_max = 0, n_min = 0, n_max = 0;
    bool any = false;
    void take(const Station& s) {
        if (!placed(s)) return;
        long double e = s.easting, n = s.northing;
        if (!any) {
            e_min = e_max = e;
            n_min = n_max = n;
            any = true;
        }
        e_min = std::min(e_min, e), e_max = std::max(e_max, e);
        n_min = std::min(n_min, n), n_max = std::max(n_max, n);
    }
};

// Marks of one kind: the first `drawn_whole` on their own, the rest in cells.
// Each kind is painted in a layer of its own.
enum KindOf : std::size_t { beyond_kind, significant_kind, cut_kind, first_only_kind, second_only_kind, kinds };

// A station whose position lies outside the site's fence: drawn as a
// pointer at the frame's edge toward it.
struct Far {
    Station station;
    long double metres;    // from the plot's centre
    long double ux, uy;    // the direction toward it in pixels (y down), of length 1
    bool beyond;           // compared, and beyond tolerance
};

// The cells of the stations left out of a fit past those marked one by one.
constexpr long double left_out_cell = 20;

struct Kind {
    std::vector<std::size_t> whole;  // entries of their table, in the order drawn
    Grid rest;
    std::size_t count = 0;
    explicit Kind(const Grid& empty) : rest(empty) {}
    void add(std::size_t at, long double x, long double y) {
        ++count;
        if (whole.size() < drawn_whole) whole.push_back(at);
        else rest.add_station(x, y);
    }
};

}  // namespace

class PlanView::Plan {
public:
    Plan(const Inputs& in, const Findings& f) : in_(in), l_(in.ledger), f_(f) {}
    void lay_out();
    void write(std::FILE* stream);

private:
    long double x(long double e) const { return left + (e - ext_.e_min) * scale_; }
    long double y(long double n) const { return top_ + (ext_.n_max - n) * scale_; }
    long double x(const Station& s) const { return x(s.easting); }
    long double y(const Station& s) const { return y(s.northing); }
    Grid new_grid(long double size = cell_size) const { return Grid(left, top_, plot_w_, plot_h_, size); }
    // Placed, and inside the site's fence: drawn at its place.
    bool shown(const Station& s) const { return placed(s) && fence_.holds(s.easting, s.northing); }
    void add_far(const Station& s, bool beyond);
    Point far_point(const Far& f, long double inset) const;
    void sort_left_out();
    void far_marks();
    void frame();
    void choose_scales();
    void sort_marks();
    void fill_cells();
    void header();
    long double tick_step(long double lo, long double hi, bool easting) const;
    void axes();
    void stations();
    void ordinary();
    void one_file();
    void left_out();
    void compared(const Kind& kind, const char* layer, std::string_view dot, std::string_view mean_dot);
    void choose_labels();
    void labels();
    void end_element(std::string_view element, std::string_view name);
    void station_dot(std::string_view kind, long double x0, long double y0, std::string_view r,
                     std::string_view name);
    Segment arrow_at(long double x0, long double y0, long double east, long double north) const;
    Segment bar_at(long double x0, long double y0, long double elevation) const;
    void arrow(std::string_view kind, long double x0, long double y0, long double east, long double north,
               std::string_view name);
    void bar(std::string_view kind, long double x0, long double y0, long double elevation);
    void pair_marks(std::size_t row);
    // FIRST's station of the row as the analysis leaves it: moved by the fit,
    // and under SECOND's name when it was paired by position.
    Station at_first(const Row& r) const;
    // FIRST's station e where the analysis leaves it, as at_first gives it.
    Station first_at(std::size_t e) const;
    bool first_compared(std::size_t e) const { return l_.first_matched(static_cast<Entry>(e)) != Matched::only_first; }

    TextOut out_{nullptr};
    const Inputs& in_;
    const Ledger& l_;
    const Findings& f_;
    Extent ext_;
    SiteFence fence_{};
    std::vector<Far> far_;
    std::vector<std::size_t> left_whole_;     // left out of the fit, marked one by one (rows)
    Grid left_cells_;                         // the others left out
    long double scale_ = 1, plot_w_ = 0, plot_h_ = 0, width_ = 0, height_ = 0, top_ = 0;
    DifferenceScale vectors_, bars_;
    PlanCounts counts_;
    struct Outlier {
        long double size;
        std::size_t row;
    };
    std::vector<Outlier> outliers_;  // cut, not beyond: largest first
    std::vector<std::size_t> ordinary_;
    std::vector<Kind> kinds_;  // by KindOf
    std::vector<Label> wanted_;
    std::vector<PlacedLabel> labels_;
    Grid dots_, means_;  // the cells of a dense site
    Legend legend_;
};

using Plan = PlanView::Plan;

Station Plan::at_first(const Row& r) const {
    Station s = l_.placed_first(r);
    if (r.second != no_entry) std::memcpy(s.name, l_.second(r).name, sizeof s.name);
    return s;
}

// Only a station paired by position needs its row: for its name in SECOND.
Station Plan::first_at(std::size_t e) const {
    auto entry = static_cast<Entry>(e);
    if (l_.first_matched(entry) == Matched::by_position) return at_first(l_[l_.row_of_first(entry)]);
    return l_.placed_first(entry);
}

// The plot's extent: every station drawn at its place, those of FIRST and
// those only in SECOND, inside the site's fence.
void Plan::frame() {
    std::vector<double> eastings, northings;
    auto each = [&](auto take) {
        for (std::size_t e = 0; e < l_.first_table().count(); ++e) take(first_at(e));
        for (std::size_t i = 0; i < l_.size(); ++i) {
            if (l_[i].matched == Matched::only_second) take(l_.second(l_[i]));
        }
    };
    each([&](const Station& s) {
        if (placed(s)) eastings.push_back(s.easting), northings.push_back(s.northing);
    });
    fence_ = site_fence(eastings, northings);
    each([&](const Station& s) {
        if (shown(s)) ext_.take(s);
    });
    // Room inside the frame for the longest mark of a station at the edge.
    long double span_e = ext_.e_max - ext_.e_min, span_n = ext_.n_max - ext_.n_min, pad = 1;
    if (std::max(span_e, span_n) > 0) {
        constexpr long double room = longest_vector + 10;
        auto fit = [](long double room_left, long double span) {
            return span > 0 ? room_left / span : std::numeric_limits<long double>::infinity();
        };
        pad = room / std::min(fit(max_plot_width - 2 * room, span_e), fit(max_plot_height - 2 * room, span_n));
    }
    widen(ext_.e_min, ext_.e_max, pad);
    widen(ext_.n_min, ext_.n_max, pad);
    ext_.e_min = settled_edge(ext_.e_min, ext_.e_max - ext_.e_min, true);
    ext_.n_max = settled_edge(ext_.n_max, ext_.n_max - ext_.n_min, false);
    scale_ = settled(
        std::min(max_plot_width / (ext_.e_max - ext_.e_min), max_plot_height / (ext_.n_max - ext_.n_min)));
    plot_w_ = (ext_.e_max - ext_.e_min) * scale_;
    plot_h_ = (ext_.n_max - ext_.n_min) * scale_;
}

// The scales, from every difference formed.
void Plan::choose_scales() {
    std::vector<double> horizontal, vertical;
    for (std::size_t i = 0; i < l_.size(); ++i) {
        if (!l_[i].compared()) continue;
        const Values& v = l_[i].shown();
        if (v.has_distance()) horizontal.push_back(static_cast<double>(v.distance_value()));
        if (v.has(elevation_formed)) vertical.push_back(std::fabs(v.elevation));
    }
    const Tolerances& t = in_.tolerances();
    vectors_ = choose_scale(horizontal, t.horizontal ? t.horizontal->metres() : 0, typical_vector, longest_vector);
    bars_ = choose_scale(vertical, t.vertical ? t.vertical->metres() : 0, typical_bar, longest_bar);
}

// Sorts the stations into the kinds of marks, and counts what the legend tells.
void Plan::sort_marks() {
    for (std::size_t k = 0; k < kinds; ++k) kinds_.emplace_back(new_grid());
    Kind &beyond = kinds_[beyond_kind], &cut = kinds_[cut_kind], &significant = kinds_[significant_kind];
    Kind &first_only = kinds_[first_only_kind], &second_only = kinds_[second_only_kind];
    for (std::size_t b : f_.beyond) {
        Station s = at_first(l_[b]);
        if (shown(s)) beyond.add(b, x(s), y(s));
    }
    // The significant stations within tolerance, largest first.
    for (std::size_t g : f_.significant) {
        Station s = at_first(l_[g]);
        if (l_[g].broken == none && shown(s)) significant.add(g, x(s), y(s));
    }
    for (std::size_t i = 0; i < l_.size(); ++i) {
        const Row& r = l_[i];
        if (r.matched == Matched::only_second) {
            const Station& s = l_.second(r);
            if (!placed(s)) ++counts_.unplaced;
            else if (!shown(s)) add_far(s, false);
            else second_only.add(i, x(s), y(s));
            continue;
        }
        if (!r.compared()) continue;
        Station first = at_first(r);
        if (!placed(first)) {
            ++counts_.unplaced;
            continue;
        }
        if (!shown(first)) {
            add_far(first, r.broken != none);
            continue;
        }
        const Values& v = r.shown();
        long double z = std::fabs(static_cast<long double>(v.elevation)), distance = v.distance_value();
        bool cut_vector = v.has_distance() && vectors_.cut(distance);
        bool cut_bar = v.has(elevation_formed) && bars_.cut(z);
        counts_.cut = counts_.cut || cut_vector || cut_bar;
        if (r.broken != none || r.significant != none) continue;
        if (cut_vector || cut_bar) {
            outliers_.push_back({std::max(cut_vector ? distance : 0, cut_bar ? z : 0), i});
        } else {
            ordinary_.push_back(i);
        }
    }
    std::stable_sort(outliers_.begin(), outliers_.end(),
                     [](const Outlier& a, const Outlier& b) { return a.size > b.size; });
    // Outliers past those drawn on their own are thinned with the ordinary marks.
    for (std::size_t k = 0; k < outliers_.size(); ++k) {
        if (k < drawn_whole) cut.whole.push_back(outliers_[k].row);
        else ordinary_.push_back(outliers_[k].row);
    }
    for (std::size_t e = 0; e < l_.first_table().count(); ++e) {
        Station s = first_at(e);
        if (first_compared(e)) counts_.dots += shown(s);
        else if (!placed(s)) ++counts_.unplaced;
        else if (!shown(s)) add_far(s, false);
        else first_only.add(l_.row_of_first(static_cast<Entry>(e)), x(s), y(s));
    }
    counts_.ordinary = ordinary_.size();
    counts_.thinned = ordinary_.size() > drawn_whole;
    counts_.dots_thinned = counts_.dots > drawn_whole;
    counts_.cell = cell_size;
    counts_.beyond_rest = beyond.count - beyond.whole.size();
    counts_.significant = significant.count;
    counts_.significant_rest = significant.count - significant.whole.size();
    counts_.far = far_.size();
    if (in_.fitted()) counts_.left_out = in_.analysis.fit->left_out;
    counts_.one_file_rest = first_only.count - first_only.whole.size() + second_only.count - second_only.whole.size();
}

void Plan::header() {
    height_ = whole(top_ + plot_h_ + axis_room + legend_.height());
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << px(width_).view() << "\" height=\""
         << px(height_).view() << "\" viewBox=\"0 0 " << px(width_).view() << ' ' << px(height_).view() << "\"";
    // The mapping: x = data-x0 + (E - data-e0) * data-scale, y = data-y0 + (data-n0 - N) * data-scale;
    // a difference of d metres is drawn d * data-vector-scale (or data-bar-scale) pixels
    // long, at most data-vector-longest (data-bar-longest).
    out_ << " data-e0=\"" << mapping(ext_.e_min).view() << "\" data-n0=\"" << mapping(ext_.n_max).view()
         << "\" data-x0=\"" << px(left).view() << "\" data-y0=\"" << px(top_).view() << "\" data-scale=\""
         << mapping(scale_).view() << "\" data-vector-scale=\"" << mapping(vectors_.px_per_metre).view()
         << "\" data-vector-longest=\"" << px(vectors_.longest).view() << "\" data-bar-scale=\""
         << mapping(bars_.px_per_metre).view()
         << "\" data-bar-longest=\"" << px(bars_.longest).view() << "\" data-legend-top=\""
         << px(top_ + plot_h_ + axis_room).view() << "\">\n";
    out_ << "<title>";
    escaped(out_, in_.first_name);
    out_ << " to ";
    escaped(out_, in_.second_name);
    out_ << "</title>\n<style>\n"
            "text{font:12px " << plan_fonts << ";fill:#000}\n"
            ".label{font-size:11px}\n"
            ".leader{stroke:#555;stroke-width:0.75}\n"
            ".frame{fill:none;stroke:#000}\n"
            ".tick{stroke:#000}\n"
            ".both{fill:#222}\n"
            ".only-first{fill:none;stroke:#e69500;stroke-width:1.5}\n"
            ".only-second{fill:none;stroke:#7b1fa2;stroke-width:1.5}\n"
            ".vector{stroke:#1f5fbf;stroke-width:1.5;marker-end:url(#arrow)}\n"
            ".bar{stroke:#2e8b57;stroke-width:3}\n"
            ".cut{fill:none;stroke:#1f5fbf;stroke-width:1.5}\n"
            ".cut.of-bar{stroke:#2e8b57}\n"
            "circle.beyond{fill:#e00000}\n"
            ".vector.beyond{stroke:#e00000;marker-end:url(#arrow-beyond)}\n"
            ".bar.beyond,.cut.beyond{stroke:#e00000}\n"
            ".left-out{fill:none;stroke:#555;stroke-width:1.5}\n"
            ".left-out.small{stroke-width:1}\n"
            ".far{fill:#333}\n"
            ".far.beyond{fill:#e00000}\n";
    // Significance has the beyond colour where no tolerance is given, one of its own beside it.
    std::string_view significant = in_.tolerances().horizontal || in_.tolerances().vertical ? "#c000c0" : "#e00000";
    out_ << "circle.significant{fill:" << significant << "}\n"
         << ".vector.significant{stroke:" << significant << ";marker-end:url(#arrow-significant)}\n"
         << ".bar.significant,.cut.significant{stroke:" << significant << "}\n"
         << ".vector.still,.vector.short{marker-end:none}\n"
         << "</style>\n<defs>\n"
         << "<marker id=\"arrow-significant\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"4\" "
            "markerHeight=\"4\" orient=\"auto\"><path d=\"M0,0L10,5L0,10z\" fill=\"" << significant << "\"/></marker>\n"
         << 
            "<marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"4\" "
            "markerHeight=\"4\" orient=\"auto\"><path d=\"M0,0L10,5L0,10z\" fill=\"#1f5fbf\"/></marker>\n"
            "<marker id=\"arrow-beyond\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"4\" "
            "markerHeight=\"4\" orient=\"auto\"><path d=\"M0,0L10,5L0,10z\" fill=\"#e00000\"/></marker>\n"
            "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    legend_.write_title(out_);
}

// A round step giving about five ticks, widened until the labels of
// neighbouring ticks keep apart: side by side under the plot, one above the
// other beside it.
long double Plan::tick_step(long double lo, long double hi, bool easting) const {
    long double step = nice_below((hi - lo) / 5);
    for (int widened = 0; widened < 40; ++widened) {
        int decimals = decimals_for(step);
        long double widest = std::max(text_width(decimal_text(lo, decimals).view(), tick_font),
                                      text_width(decimal_text(hi, decimals).view(), tick_font));
        long double room = easting ? widest + 8 : (font_ascent + font_descent) * tick_font + 6;
        if (step * scale_ >= room) break;
        step = nice_below(step * 2.5L);
    }
    return step;
}

void Plan::axes() {
    out_ << "<g id=\"axes\">\n<rect class=\"frame\" x=\"" << px(left).view() << "\" y=\"" << px(top_).view() << "\" width=\""
         << px(plot_w_).view() << "\" height=\"" << px(plot_h_).view() << "\"/>\n";
    long double bottom = top_ + plot_h_;
    for (int axis = 0; axis < 2; ++axis) {
        long double lo = axis == 0 ? ext_.e_min : ext_.n_min, hi = axis == 0 ? ext_.e_max : ext_.n_max;
        long double step = tick_step(lo, hi, axis == 0);
        int decimals = decimals_for(step);
        long double first = std::ceil(lo / step);
        for (int k = 0; k < max_ticks; ++k) {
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
    out_ << "<text x=\"" << px(left).view() << "\" y=\"" << px(top_ - 12).view()
         << "\" text-anchor=\"end\">N(Y), metres</text>\n</g>\n";
}

void Plan::station_dot(std::string_view kind, long double x0, long double y0, std::string_view r,
                       std::string_view name) {
    out_ << "<circle class=\"" << kind << "\" cx=\"" << px(x0).view() << "\" cy=\"" << px(y0).view() << "\" r=\""
         << r << "\"";
    end_element("circle", name);
}

// Ends an element whose attributes are written: empty, or holding the
// station's name as its title, shown where the pointer rests on the mark.
void Plan::end_element(std::string_view element, std::string_view name) {
    if (name.empty()) {
        out_ << "/>\n";
        return;
    }
    out_ << "><title>";
    escaped(out_, name);
    out_ << "</title></" << element << ">\n";
}

// The station's movement, from its position in FIRST toward its position in
// SECOND: the opposite of the difference FIRST minus SECOND.
Segment Plan::arrow_at(long double x0, long double y0, long double east, long double north) const {
    long double size = std::hypot(east, north);
    if (size == 0) return {x0, y0, x0, y0};
    long double length = vectors_.drawn(size);
    return {x0, y0, x0 - east / size * length, y0 + north / size * length};  // pixels: y down
}

// The elevation change beside the station, up where SECOND is higher.
Segment Plan::bar_at(long double x0, long double y0, long double elevation) const {
    return {x0 + bar_offset, y0, x0 + bar_offset, y0 + bars_.drawn(elevation)};
}

void Plan::arrow(std::string_view kind, long double x0, long double y0, long double east, long double north,
                 std::string_view name) {
    long double size = std::hypot(east, north);
    Segment a = arrow_at(x0, y0, east, north);
    bool cut = vectors_.cut(size);
    // An arrow shorter than its head is drawn without one: a head alone
    // would point the way of a movement too small to see.
    const char* shaft = size == 0 ? " still" : std::hypot(a.x1 - a.x0, a.y1 - a.y0) < arrow_head ? " short" : "";
    out_ << "<line class=\"vector" << kind << shaft << (cut ? " cut" : "") << "\" x1=\""
         << px(a.x0).view() << "\" y1=\"" << px(a.y0).view() << "\" x2=\"" << px(a.x1).view() << "\" y2=\""
         << px(a.y1).view() << "\"";
    end_element("line", name);
    if (!cut) return;
    // Two short strokes across the shaft: the arrow is longer than drawn.
    long double length = vectors_.longest, ux = (a.x1 - a.x0) / length, uy = (a.y1 - a.y0) / length;
    out_ << "<path class=\"cut" << kind << "\" d=\"";
    for (long double along : {0.6L * length, 0.6L * length + 4}) {
        long double cx = x0 + ux * along, cy = y0 + uy * along;
        out_ << 'M' << px(cx - uy * 4).view() << ',' << px(cy + ux * 4).view() << 'L' << px(cx + uy * 4).view()
             << ',' << px(cy - ux * 4).view();
    }
    out_ << "\"/>\n";
}

void Plan::bar(std::string_view kind, long double x0, long double y0, long double elevation) {
    Segment b = bar_at(x0, y0, elevation);
    long double rise = b.y0 - b.y1, bx = b.x0;
    bool cut = bars_.cut(std::fabs(elevation));
    out_ << "<line class=\"bar" << kind << (cut ? " cut" : "") << "\" x1=\"" << px(b.x0).view() << "\" y1=\""
         << px(b.y0).view() << "\" x2=\"" << px(b.x1).view() << "\" y2=\"" << px(b.y1).view() << "\"/>\n";
    if (!cut) return;
    out_ << "<path class=\"cut of-bar" << kind << "\" d=\"";
    for (long double along : {0.6L * rise, 0.6L * rise + (rise > 0 ? 4 : -4)}) {
        out_ << 'M' << px(bx - 5).view() << ',' << px(y0 - along).view() << 'H' << px(bx + 5).view();
    }
    out_ << "\"/>\n";
}

// The row's own arrow and bar; red where it breaks that tolerance, in the
// significant colour where it is significant.
void Plan::pair_marks(std::size_t row) {
    const Row& r = l_[row];
    Station s = at_first(r);
    long double x0 = x(s), y0 = y(s);
    auto kind = [&](unsigned component) {
        return r.broken & component ? " beyond" : r.significant & component ? " significant" : "";
    };
    const Values& v = r.shown();
    if (v.has_distance()) arrow(kind(horizontal), x0, y0, v.east, v.north, shown_name(l_.second(r)));
    if (v.has(elevation_formed)) bar(kind(vertical), x0, y0, v.elevation);
}

// The cells of a dense site: the stations' dots, and the mean difference of
// the ordinary stations in each cell, drawn from their mean position.
void Plan::fill_cells() {
    if (counts_.dots_thinned) {
        dots_ = new_grid();
        for (std::size_t e = 0; e < l_.first_table().count(); ++e) {
            Station s = first_at(e);
            if (shown(s) && first_compared(e)) dots_.add_station(x(s), y(s));
        }
    }
    if (!counts_.thinned) return;
    means_ = new_grid();
    for (std::size_t i : ordinary_) {
        Station s = at_first(l_[i]);
        const Values& v = l_[i].shown();
        Cell& c = means_.add_station(x(s), y(s));
        if (v.has_distance()) ++c.vectors, c.east += v.east, c.north += v.north;
        if (v.has(elevation_formed)) ++c.bars, c.elevation += v.elevation;
    }
}

void Plan::stations() {
    out_ << "<g id=\"stations\">\n";
    for (std::size_t e = 0; e < l_.first_table().count() && !counts_.dots_thinned; ++e) {
        Station s = first_at(e);
        if (shown(s) && first_compared(e)) station_dot("both", x(s), y(s), "2.5", shown_name(s));
    }
    for (std::size_t c = 0; c < dots_.occupied(); ++c) {
        station_dot("both mean", dots_[c].mean_x(), dots_[c].mean_y(), "1.5", "");
    }
    out_ << "</g>\n";
}

void Plan::ordinary() {
    out_ << "<g id=\"ordinary\">\n";
    for (std::size_t i = 0; i < ordinary_.size() && !counts_.thinned; ++i) {
        pair_marks(ordinary_[i]);
    }
    for (std::size_t k = 0; k < means_.occupied(); ++k) {
        const Cell& c = means_[k];
        auto mean = [](long double sum, std::size_t n) { return sum / static_cast<long double>(n); };
        if (c.vectors > 0) {
            arrow(" mean", c.mean_x(), c.mean_y(), mean(c.east, c.vectors), mean(c.north, c.vectors), "");
        }
        // A mean bar shorter than its stroke is wide would show as a dash across.
        if (c.bars > 0 && std::fabs(bars_.drawn(mean(c.elevation, c.bars))) >= bar_stroke) {
            bar(" mean", c.mean_x(), c.mean_y(), mean(c.elevation, c.bars));
        }
    }
    out_ << "</g>\n";
}

void Plan::one_file() {
    out_ << "<g id=\"one-file\">\n";
    for (KindOf k : {first_only_kind, second_only_kind}) {
        const Kind& kind = kinds_[k];
        OneFileMarks one = one_file_marks(counts_.dots_thinned);
        auto mark = [&](long double cx, long double cy, std::string_view name) {
            if (k == first_only_kind) {
                out_ << "<circle class=\"one only-first\" cx=\"" << px(cx).view() << "\" cy=\"" << px(cy).view()
                     << "\" r=\"" << one.ring_radius << "\"";
            } else {
                out_ << "<rect class=\"one only-second\" x=\"" << px(cx - one.half_square).view() << "\" y=\""
                     << px(cy - one.half_square).view() << "\" width=\"" << one.square_side << "\" height=\""
                     << one.square_side << "\"";
            }
            end_element(k == first_only_kind ? "circle" : "rect", name);
        };
        for (std::size_t i : kind.whole) {
            Station s = k == first_only_kind ? at_first(l_[i]) : l_.second(l_[i]);
            mark(x(s), y(s), shown_name(s));
        }
        for (std::size_t c = 0; c < kind.rest.occupied(); ++c) mark(kind.rest[c].mean_x(), kind.rest[c].mean_y(), "");
    }
    out_ << "</g>\n";
}

// The stations left out of a fit: a few of them each a diamond around its
// dot, all of them where there are no more than may be labelled, else the
// labelled ones only; the rest a small diamond per cell, which leaves the
// plot to be seen between them.
void Plan::sort_left_out() {
    if (counts_.left_out == 0) return;
    std::vector<char> labelled(l_.size(), 0);
    for (const Label& l : wanted_) {
        if (l.entry >= 0) labelled[static_cast<std::size_t>(l.entry)] = 1;
    }
    left_cells_ = new_grid(left_out_cell);
    for (std::size_t i = 0; i < l_.size(); ++i) {
        if (l_[i].role != FitRole::left_out) continue;
        Station s = at_first(l_[i]);
        if (!shown(s)) continue;
        if (counts_.left_out <= most_labels || labelled[i]) left_whole_.push_back(i);
        else left_cells_.add_station(x(s), y(s));
    }
    counts_.left_out_drawn = left_whole_.size();
    counts_.left_out_cells = left_cells_.occupied() > 0;
    counts_.left_out_cell = left_out_cell;
}

void Plan::left_out() {
    if (counts_.left_out == 0) return;
    out_ << "<g id=\"left-out\">\n";
    for (std::size_t i : left_whole_) {
        Station s = at_first(l_[i]);
        left_out_mark(out_, x(s), y(s), false);
        out_ << '\n';
    }
    for (std::size_t c = 0; c < left_cells_.occupied(); ++c) {
        left_out_mark(out_, left_cells_[c].mean_x(), left_cells_[c].mean_y(), true);
        out_ << '\n';
    }
    out_ << "</g>\n";
}

// The largest drawn last, over the others.
// The dot: "both" for the cut stations, "beyond" or "significant" for those
// of their own colour; the mean dot of a cell of them.
void Plan::compared(const Kind& kind, const char* layer, std::string_view dot, std::string_view mean_dot) {
    out_ << "<g id=\"" << layer << "\">\n";
    for (std::size_t c = 0; c < kind.rest.occupied(); ++c) {
        station_dot(mean_dot, kind.rest[c].mean_x(), kind.rest[c].mean_y(), "3", "");
    }
    for (auto it = kind.whole.rbegin(); it != kind.whole.rend(); ++it) {
        std::size_t i = *it;
        Station s = at_first(l_[i]);
        station_dot(dot, x(s), y(s), dot == "both" ? "2.5" : "3", shown_name(l_.second(l_[i])));
        pair_marks(i);
    }
    out_ << "</g>\n";
}

void Plan::add_far(const Station& s, bool beyond) {
    long double ce = ext_.e_min + plot_w_ / scale_ / 2, cn = ext_.n_max - plot_h_ / scale_ / 2;
    long double de = s.easting - ce, dn = s.northing - cn, metres = std::hypot(de, dn);
    far_.push_back({s, metres, de / metres, -dn / metres, beyond});
}

// The point `inset` pixels inside the frame on the way from the plot's
// centre toward the far station.
Point Plan::far_point(const Far& f, long double inset) const {
    long double cx = left + plot_w_ / 2, cy = top_ + plot_h_ / 2;
    auto reach = [](long double half, long double u) {
        return u == 0 ? std::numeric_limits<long double>::infinity() : half / std::fabs(u);
    };
    long double t = std::min(reach(plot_w_ / 2, f.ux), reach(plot_h_ / 2, f.uy)) - inset;
    return {cx + f.ux * t, cy + f.uy * t};
}

// Each far station's pointer: a triangle at the frame's edge, its tip toward
// the station, with the station's name as its title.
void Plan::far_marks() {
    out_ << "<g id=\"far\">\n";
    for (std::size_t k = 0; k < far_.size() && k < most_labels; ++k) {
        const Far& f = far_[k];
        Point tip = far_point(f, 1), base = far_point(f, 11);
        out_ << "<path class=\"far" << (f.beyond ? " beyond" : "") << "\" d=\"M" << px(tip.x).view() << ',' << px(tip.y).view() << 'L'
             << px(base.x - f.uy * 5).view() << ',' << px(base.y + f.ux * 5).view() << 'L'
             << px(base.x + f.uy * 5).view() << ',' << px(base.y - f.ux * 5).view() << "z\"";
        end_element("path", shown_name(f.station));
    }
    out_ << "</g>\n";
}

// The beyond stations, largest first, then the significant ones, those
// beyond the frame and the cut ones; a cut mark's label gives its true size
// as the report shows it, a far station's its distance.
void Plan::choose_labels() {
    std::vector<Label>& wanted = wanted_;
    auto far_labels = [&] {
        for (std::size_t k = 0; k < far_.size() && wanted.size() < most_labels; ++k) {
            const Far& f = far_[k];
            bool km = f.metres >= 1000;
            std::string text(shown_name(f.station));
            text.append(" ").append(decimal_text(km ? f.metres / 1000 : f.metres, 1).view()).append(km ? " km" : " m");
            Point at = far_point(f, 6);
            Segment none_drawn{at.x, at.y, at.x, at.y};
            wanted.push_back({std::move(text), at.x, at.y, none_drawn, none_drawn, -1});
        }
    };
    for (KindOf k : {beyond_kind, significant_kind, cut_kind}) {
        if (k == cut_kind) far_labels();
        for (std::size_t i : kinds_[k].whole) {
            if (wanted.size() == most_labels) break;
            const Row& r = l_[i];
            const Values& v = r.shown();
            std::string text(shown_name(l_.second(r)));
            if (v.has_distance() && vectors_.cut(v.distance_value())) {
                text.append(" ").append(decimal_text(v.distance_value()).view()).append(" m");
            }
            if (v.has(elevation_formed) && bars_.cut(std::fabs(v.elevation))) {
                text.append(" dZ ").append(difference_text(v.elevation).view());
            }
            Station s = at_first(r);
            long double x0 = x(s), y0 = y(s);
            Segment none_drawn{x0, y0, x0, y0};
            wanted.push_back({std::move(text), x0, y0, v.has_distance() ? arrow_at(x0, y0, v.east, v.north) : none_drawn,
                              v.has(elevation_formed) ? bar_at(x0, y0, v.elevation) : none_drawn,
                              static_cast<std::int64_t>(i)});
        }
    }
    labels_ = place_labels(wanted, {left, top_, left + plot_w_, top_ + plot_h_});
    for (const PlacedLabel& l : labels_) {
        width_ = std::max(width_, whole(l.x + text_width(wanted[l.label].text, label_font) + 10));
    }
    counts_.labelled = labels_.size();
    counts_.unlabelled =
        kinds_[beyond_kind].count + kinds_[significant_kind].count + far_.size() + outliers_.size() - labels_.size();
}

void Plan::labels() {
    out_ << "<g id=\"leaders\">\n";
    for (const PlacedLabel& l : labels_) {
        if (!l.far) continue;
        const Label& wanted = wanted_[l.label];
        Point end = leader_end(l, wanted);
        out_ << "<line class=\"leader\" x1=\"" << px(wanted.x).view() << "\" y1=\"" << px(wanted.y).view()
             << "\" x2=\"" << px(end.x).view() << "\" y2=\"" << px(end.y).view() << "\"/>\n";
    }
    out_ << "</g>\n<g id=\"labels\">\n";
    for (const PlacedLabel& l : labels_) {
        out_ << "<text class=\"label\" x=\"" << px(l.x).view() << "\" y=\"" << px(l.y).view() << "\">";
        escaped(out_, wanted_[l.label].text);
        out_ << "</text>\n";
    }
    out_ << "</g>\n";
}

void Plan::lay_out() {
    frame();
    width_ = whole(std::max(left + plot_w_ + right_margin, min_width));
    legend_.make_title(in_, f_, left, width_ - right_margin);
    top_ = whole(legend_.title_bottom() + title_room);
    choose_scales();
    sort_marks();
    choose_labels();
    sort_left_out();
    fill_cells();
    legend_.make(in_, counts_, {scale_, vectors_, bars_});
}

void Plan::write(std::FILE* stream) {
    out_ = TextOut(stream);
    header();
    axes();
    stations();
    ordinary();
    one_file();
    left_out();
    compared(kinds_[cut_kind], "outliers", "both", "both mean");
    compared(kinds_[significant_kind], "significant", "significant", "significant mean");
    compared(kinds_[beyond_kind], "beyond", "beyond", "beyond mean");
    far_marks();
    labels();
    legend_.write(out_, top_ + plot_h_ + axis_room);
    out_ << "</svg>\n";
}

PlanView::PlanView(const Inputs& in, const Findings& findings) : in_(in), findings_(findings) {}

PlanView::~PlanView() = default;

void PlanView::lay_out() {
    plan_.reset(new Plan(in_, findings_));
    plan_->lay_out();
}

void PlanView::write(std::FILE* stream) { plan_->write(stream); }

}  // namespace check
