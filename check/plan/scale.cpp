// The difference scales of the plan view. The figure is the tolerance, so
// that a mark's length tells how near it comes to it, or, where most
// differences are larger (or no tolerance is given), the 95th percentile of
// the sizes that are not 0: blunders, even of hundreds of kilometres, leave
// it where the surveyed differences are.
#include "check/plan/scale.h"

#include "check/analysis/bands.h"

#include <algorithm>
#include <cmath>

namespace check {

long double nice_below(long double x) {
    x *= 1 + 1e-9L;
    long double p = 1;
    while (p > x) p /= 10;
    while (p * 10 <= x) p *= 10;
    long double f = x / p;
    return (f >= 5 ? 5 : f >= 2 ? 2 : 1) * p;
}

long double settled_edge(long double edge, long double span, bool down) {
    if (!(span > 0)) return edge;
    long double quantum = std::ldexp(1.0L, std::ilogb(span) - 20), steps = edge / quantum;
    return (down ? std::floor(steps) : std::ceil(steps)) * quantum;
}

long double settled(long double x) {
    int exponent;
    long double fraction = std::frexp(x, &exponent);
    return std::ldexp(std::round(std::ldexp(fraction, 30)), exponent - 30);
}

int decimals_for(long double step) {
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9L)), 0, 8);
}

long double DifferenceScale::drawn(long double metres) const {
    long double length = metres * px_per_metre;
    return std::clamp(length, -longest, longest);
}

DifferenceScale choose_scale(std::vector<double>& sizes, long double tolerance, long double typical,
                             long double longest) {
    DifferenceScale s;
    sizes.erase(std::remove(sizes.begin(), sizes.end(), 0.0), sizes.end());
    if (sizes.empty()) return s;
    // Where at least half of them lie within the tolerance, the tolerance
    // sets the scale, however many blunders lie beyond it; otherwise the
    // smallest size not below 95 in 100 of them does.
    long double figure = tolerance;
    if (!(tolerance > 0 && percentile(sizes, 50) <= tolerance)) {
        figure = std::max(tolerance, static_cast<long double>(percentile(sizes, 95)));
    }
    s.px_per_metre = settled(typical / figure);
    s.longest = longest;
    s.bar_metres = nice_below(longest / s.px_per_metre);
    return s;
}

}  // namespace check
