// The two tests, with the squares and the sqrt 2 on the side of sigma. A
// sigma beyond far_tenths is held there: no difference shown is
// significant against it, and its square must not overflow.
#include "check/analysis/significance.h"

#include "check/analysis/tenths.h"

#include <algorithm>
#include <cmath>

namespace check {
namespace {

constexpr double chi_square_2_95 = 5.991;
constexpr double normal_95 = 1.960;

}  // namespace

bool significant_horizontally(double distance_tenths, const Sigma& sigma) {
    double s = std::min(sigma.horizontal, far_tenths);
    return distance_tenths * distance_tenths > chi_square_2_95 * 2 * s * s;
}

bool significant_vertically(double elevation_tenths, const Sigma& sigma) {
    return std::fabs(elevation_tenths) > normal_95 * std::sqrt(2.0) * std::min(sigma.vertical, far_tenths);
}

}  // namespace check
