// Label placement: greedy, in order of importance; each label tries eight
// places around its station (right, past its bar, left, above, below, then
// the corners), then the same eight further out, and takes the first that
// is free. The labels that find no such place go into a column beside the
// plot, each at the height nearest its station that keeps them in the
// stations' order from top to bottom, so that their leaders do not cross.
#include "check/plan/labels.h"

#include "check/plan/text_width.h"

#include <algorithm>
#include <cmath>

namespace check {
namespace {

constexpr long double gap = 5, station_room = 4, ring_step = 14, margin_row = 14, margin_gap = 8;
constexpr int rings = 5;

// The room the text takes in any of the plan's fonts.
Box text_box(long double x, long double baseline, std::string_view text) {
    return {x, baseline - font_ascent * label_font, x + text_width(text, label_font),
            baseline + font_descent * label_font};
}

bool inside(const Box& b, const Box& plot) {
    return b.x0 >= plot.x0 && b.x1 <= plot.x1 && b.y0 >= plot.y0 && b.y1 <= plot.y1;
}

// Whether the segment passes through the box: the part of it left after
// clipping to each side in turn is not empty.
bool crosses(const Segment& s, const Box& b) {
    long double t0 = 0, t1 = 1, dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const long double p[4] = {-dx, dx, -dy, dy};
    const long double q[4] = {s.x0 - b.x0, b.x1 - s.x0, s.y0 - b.y0, b.y1 - s.y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        long double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

Point leader_end(const PlacedLabel& placed, const Label& label) {
    Box b = text_box(placed.x, placed.y, label.text);
    return {std::clamp(label.x, b.x0, b.x1), std::clamp(label.y, b.y0, b.y1)};
}

namespace {

// The labels in the column beside the plot, `rows` to a column.
void in_margin(const std::vector<Label>& labels, std::vector<std::size_t> left, const Box& plot, std::size_t rows,
               std::vector<PlacedLabel>& placed) {
    std::stable_sort(left.begin(), left.end(), [&](std::size_t a, std::size_t b) { return labels[a].y < labels[b].y; });
    long double x = plot.x1 + margin_gap;
    for (std::size_t first = 0; first < left.size(); first += rows) {
        std::size_t n = std::min(rows, left.size() - first);
        // The row nearest each station, then pushed down past the one above
        // and, from the bottom, up under the one below.
        std::vector<long double> row(n);
        for (std::size_t k = 0; k < n; ++k) {
            long double wanted = std::round((labels[left[first + k]].y - plot.y0) / margin_row);
            row[k] = std::clamp(wanted, 0.0L, static_cast<long double>(rows - 1));
            if (k > 0) row[k] = std::max(row[k], row[k - 1] + 1);
        }
        for (std::size_t k = n; k-- > 0;) {
            row[k] = std::min(row[k], k + 1 < n ? row[k + 1] - 1 : static_cast<long double>(rows - 1));
        }
        long double widest = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const Label& l = labels[left[first + k]];
            placed.push_back({left[first + k], x, plot.y0 + row[k] * margin_row + font_ascent * label_font, true});
            widest = std::max(widest, text_width(l.text, label_font));
        }
        x += widest + margin_gap;
    }
}

}  // namespace

std::vector<PlacedLabel> place_labels(const std::vector<Label>& labels, const Box& plot) {
    std::size_t tried = std::min(labels.size(), most_labels);
    std::vector<Box> taken;  // the labelled stations, then the labels placed
    for (std::size_t i = 0; i < tried; ++i) {
        const Label& l = labels[i];
        taken.push_back({l.x - station_room, l.y - station_room, l.x + station_room, l.y + station_room});
    }
    auto free = [&](const Box& b) {
        for (const Box& t : taken) {
            if (b.overlaps(t)) return false;
        }
        for (std::size_t i = 0; i < tried; ++i) {
            if (crosses(labels[i].arrow, b) || crosses(labels[i].bar, b)) return false;
        }
        return true;
    };
    std::vector<PlacedLabel> placed;
    std::vector<std::size_t> left;  // the labels that found no place near their station
    for (std::size_t i = 0; i < tried; ++i) {
        const Label& l = labels[i];
        long double w = text_width(l.text, label_font);
        // The eight places next to the station, then the same a ring further out
        // and another, for a station crowded by its own long marks or others.
        bool done = false;
        for (int ring = 0; ring < rings && !done; ++ring) {
            const long double out = ring * ring_step;
            const long double right = l.x + gap + 4 + out, left = l.x - gap - w - out, mid = l.x - w / 2;
            const long double level = l.y + label_font / 2 - 1, above = l.y - gap - 2 - out,
                              below = l.y + gap + label_font + out;
            const long double places[8][2] = {{right, level}, {left, level}, {mid, above}, {mid, below},
                                              {right, above}, {left, above}, {right, below}, {left, below}};
            for (const auto& p : places) {
                Box b = text_box(p[0], p[1], l.text);
                if (!inside(b, plot) || !free(b)) continue;
                taken.push_back(b);
                placed.push_back({i, p[0], p[1], ring > 0});
                done = true;
                break;
            }
        }
        if (!done) left.push_back(i);
    }
    std::size_t rows = std::max<std::size_t>(1, static_cast<std::size_t>((plot.y1 - plot.y0) / margin_row));
    in_margin(labels, std::move(left), plot, rows, placed);
    return placed;
}

}  // namespace check
