// The plan view's title block (both files, the tolerances and the counts,
// so that a printed plan stands on its own) and its legend under the plot:
// one line per row, each saying what a kind of mark shows and how much of
// it is drawn. Written by the plan view.
#pragma once

#include "check/findings.h"
#include "check/inputs.h"
#include "check/plan/scale.h"
#include "check/text_out.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace check {

// What the plan drew, for the legend to say.
struct PlanCounts {
    std::size_t unplaced = 0;                   // stations without a position, not drawn
    std::size_t dots = 0;                       // stations in both files, each a dot
    bool dots_thinned = false;                  // the dots in cells
    std::size_t ordinary = 0;                   // compared stations drawn as ordinary
    bool thinned = false;                       // the ordinary ones in cells
    long double cell = 0;                       // the side of a cell, pixels
    std::size_t beyond_rest = 0;                // beyond, in cells: not drawn on their own
    std::size_t significant = 0;                // significant, within any tolerance
    std::size_t significant_rest = 0;           // of them, in cells
    std::size_t far = 0;                        // outside the site's fence: a pointer each
    std::size_t one_file_rest = 0;              // in one file only, in cells
    bool cut = false;                           // some arrow or bar cut
    std::size_t labelled = 0, unlabelled = 0;   // of the beyond and cut stations
    std::size_t left_out = 0, left_out_drawn = 0;  // left out of the fit, and of them marked one by one
    bool left_out_cells = false;                // the others a small mark per cell
    long double left_out_cell = 0;              // its side, pixels
};

// The sizes of the one-file marks, in pixels: a ring for FIRST around a
// square for SECOND, so that a renamed station shows both; smaller where the
// site is dense.
struct OneFileMarks {
    const char* ring_radius;
    const char* square_side;
    long double half_square;
};
inline OneFileMarks one_file_marks(bool dense) {
    return dense ? OneFileMarks{"3.5", "3", 1.5L} : OneFileMarks{"5.5", "5", 2.5L};
}

// A station left out of the fit: a diamond around its dot; a small one for
// a cell of them.
void left_out_mark(TextOut& out, long double x, long double y, bool small);

struct PlanScales {
    long double ground;  // pixels per metre of the plan
    DifferenceScale vectors, bars;
};

// The title block's lines and the legend's rows, made before the plan's
// file is: writing them takes no memory. Both start at x; a line that would
// reach past `right` goes on over the next.
class Legend {
public:
    // The title first: the plot goes under it.
    void make_title(const Inputs& in, const Findings& f, long double x, long double right);
    void make(const Inputs& in, const PlanCounts& c, const PlanScales& s);
    // Below the title block's last line.
    long double title_bottom() const;
    long double height() const;
    void write_title(TextOut& out) const;
    void write(TextOut& out, long double top) const;

private:
    void add_row(int row, std::string_view text);

    long double x_ = 0, right_ = 0;
    std::vector<std::string> title_;
    std::vector<std::pair<int, std::string>> rows_;  // the row's kind and its text
    PlanCounts counts_;
    PlanScales scales_{};
};

}  // namespace check
