// The tests, with the squares and the 2 on the side of sigma. A sigma beyond
// far_tenths is held there: no difference shown is significant against it,
// and its square must not overflow.
#include "check/analysis/significance.h"

#include "check/analysis/chi_square.h"
#include "check/analysis/tenths.h"

#include <algorithm>
#include <cmath>

namespace check {
namespace {

constexpr double far_metres = far_tenths / 1e4;
constexpr double level = 0.05;

struct Limits {
    double horizontal, vertical;  // of d^2 / (2 S^2) and dZ^2 / (2 SZ^2)
};

const Limits& limits(bool both) {
    static const Limits alone{chi_square_2_beyond(level), chi_square_1_beyond(level)};
    static const double half = sidak_level(level, 2);
    static const Limits split{chi_square_2_beyond(half), chi_square_1_beyond(half)};
    return both ? split : alone;
}

bool beyond(double tenths_value, double sigma, double limit) {
    double s = std::min(sigma, far_metres) * 1e4;
    return tenths_value * tenths_value > limit * 2 * s * s;
}

}  // namespace

unsigned significant_components(double distance, double elevation, const Sigma& sigma) {
    const Limits& l = limits(distance >= 0 && elevation >= 0);
    unsigned which = 0;
    if (distance >= 0 && beyond(distance, sigma.horizontal, l.horizontal)) which |= 1;
    if (elevation >= 0 && beyond(elevation, sigma.vertical, l.vertical)) which |= 2;
    return which;
}

VarianceTest test_variance(double sigma0, double redundancy, double sigma) {
    VarianceTest t;
    t.ratio = sigma0 / (std::min(sigma, far_metres) * std::sqrt(2.0));
    double statistic = redundancy * t.ratio * t.ratio;
    if (statistic < chi_square_quantile(redundancy, level / 2)) t.verdict = VarianceTest::too_small;
    if (statistic > chi_square_quantile(redundancy, 1 - level / 2)) t.verdict = VarianceTest::too_large;
    return t;
}

}  // namespace check
