// The exaggeration of the differences on the plan view: pixels per metre of
// difference chosen from a robust figure of the differences, so that one
// blunder does not shrink every other mark to nothing; the length at which
// a mark is cut; the round number of metres shown by a scale bar. Used by
// the plan view only.
#pragma once

#include <vector>

namespace check {

// The largest of 1, 2 and 5 times a power of ten that is not above x (x > 0);
// an x a rounding below such a number counts as that number.
long double nice_below(long double x);

// x rounded to 30 significant bits. One platform computes in extended
// precision, another in double: their results differ in the last bits, and
// a layout figure rounded this way comes out the same on both.
long double settled(long double x);

// The edge of a plot spanning `span`, moved outward (down: toward lower
// values) to a multiple of a power of two near a millionth of the span.
long double settled_edge(long double edge, long double span, bool down);

// Enough decimals to tell apart multiples of the step.
int decimals_for(long double step);

struct DifferenceScale {
    long double px_per_metre = 0;  // 0: no difference to draw
    long double longest = 0;       // pixels; a longer mark is drawn cut to this
    long double bar_metres = 0;    // the scale bar, at most `longest` long

    bool cut(long double metres) const { return metres * px_per_metre > longest; }
    // The drawn length of a mark of the signed size: its own, or the longest.
    long double drawn(long double metres) const;
};

// The tolerance (0 where none is given) maps to `typical` pixels where at
// least half of the sizes that are not 0 lie within it; otherwise the larger
// of the tolerance and a high percentile of the sizes does. The sizes are
// the magnitudes of the differences formed; the call drops those that are 0
// and reorders the rest.
DifferenceScale choose_scale(std::vector<double>& sizes, long double tolerance, long double typical,
                             long double longest);

}  // namespace check
