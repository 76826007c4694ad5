// Values as the report shows them, at 4 decimals, held as whole tenths of a
// millimetre, so that a decision taken on them (a band, a radius, the robust
// fit's test, significance) reads the same figures the user sees and does
// not hinge on the last bits of a double. Used by the analysis modules.
#pragma once

#include <cmath>

namespace check {

inline constexpr double tenths_per_metre = 1e4;

// 1e14 m in tenths, far beyond any site. A value or a tolerance beyond is
// held at this size: no station comparison is decided out there, and the
// arithmetic must not overflow.
inline constexpr double far_tenths = 1e18;

// The value in units of 0.0001 m, a tie rounded away from 0, held at far_tenths.
inline double tenths(double metres) {
    if (!(std::fabs(metres) < far_tenths / tenths_per_metre)) return std::copysign(far_tenths, metres);
    return std::round(metres * tenths_per_metre);
}

// The horizontal distance of two components as shown: from the shown
// components, shown again.
inline double tenths_distance(double north, double east) {
    double n = tenths(north), e = tenths(east);
    return std::round(std::sqrt(n * n + e * e));
}

}  // namespace check
