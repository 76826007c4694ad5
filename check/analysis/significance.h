// Significance of a station's difference at 95 %, from the a-priori standard
// deviation of one coordinate in one survey: horizontally when
// d^2 / (2 S^2) > 5.991 (chi-square, 2 degrees of freedom), vertically when
// |dZ| / (SZ sqrt 2) > 1.960, both on the differences as shown. Used by the
// analysis of the run.
#pragma once

namespace check {

struct Sigma {
    double horizontal = 0, vertical = 0;  // tenths of a millimetre, more than 0
};

// Horizontal distance and |dZ| in tenths of a millimetre, as shown.
bool significant_horizontally(double distance_tenths, const Sigma& sigma);
bool significant_vertically(double elevation_tenths, const Sigma& sigma);

}  // namespace check
