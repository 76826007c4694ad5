// The limits by the standard library's erfc: a chi-square of 1 degree of
// freedom exceeds c with probability erfc(sqrt(c / 2)), one of 2 with
// probability exp(-c / 2).
#include "check/analysis/chi_square.h"

#include <algorithm>
#include <cmath>

namespace check {

double sidak_level(double family, std::size_t tests) {
    return -std::expm1(std::log1p(-family) / static_cast<double>(std::max<std::size_t>(tests, 1)));
}

double chi_square_1_beyond(double level) {
    // erfc falls with c; halving the bracket 100 times leaves no doubt in a double.
    double lo = 0, hi = 1500;
    for (int k = 0; k < 100; ++k) {
        double mid = (lo + hi) / 2;
        (std::erfc(std::sqrt(mid / 2)) > level ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

double chi_square_2_beyond(double level) { return -2 * std::log(level); }

double chi_square_quantile(double dof, double p) {
    // z, the standard normal quantile of p: P(Z > z) = 1 - p.
    double z = std::sqrt(chi_square_1_beyond(2 * std::min(p, 1 - p)));
    if (p < 0.5) z = -z;
    double a = 2 / (9 * dof);
    double root = 1 - a + z * std::sqrt(a);
    return dof * std::max(0.0, root * root * root);
}

}  // namespace check
