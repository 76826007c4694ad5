// The two tests, with the squares and the sqrt 2 on the side of sigma.
#include "check/significance.h"

#include <cmath>

namespace check {
namespace {

constexpr double chi_square_2_95 = 5.991;
constexpr double normal_95 = 1.960;

}  // namespace

bool significant_horizontally(double distance_tenths, const Sigma& sigma) {
    double s = sigma.horizontal * 1e4;
    return distance_tenths * distance_tenths > chi_square_2_95 * 2 * s * s;
}

bool significant_vertically(double elevation_tenths, const Sigma& sigma) {
    return std::fabs(elevation_tenths) > normal_95 * std::sqrt(2.0) * sigma.vertical * 1e4;
}

}  // namespace check
