// The name labels of the plan view: a bounded number of marks, the most
// important first, each labelled beside its station where its text crosses
// no label already placed and no mark of a station so labelled, and stays
// inside the plot; else in a column beside the plot, right of it, with a
// leader. Used by the plan view only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct Box {
    long double x0, y0, x1, y1;
    bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

struct Segment {
    long double x0, y0, x1, y1;
};

struct Label {
    std::string text;
    long double x, y;         // the station, pixels
    Segment arrow, bar;       // its marks; of no length where it has none
    std::int64_t entry = -1;  // the station's entry of SECOND; -1: none
};

struct PlacedLabel {
    std::size_t label;  // index into the list given
    long double x, y;   // start of the text's baseline
    bool far;           // placed off the station's first ring: drawn with a leader
};

// The point of the label's text nearest its station, where a leader ends.
struct Point {
    long double x, y;
};
Point leader_end(const PlacedLabel& placed, const Label& label);

inline constexpr std::size_t most_labels = 40;
// The label's font size in pixels.
inline constexpr long double label_font = 11;

// Places each of the first `most_labels` labels, in their order.
std::vector<PlacedLabel> place_labels(const std::vector<Label>& labels, const Box& plot);

}  // namespace check
