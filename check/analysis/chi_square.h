// The chi-square limits of the analysis's tests: the level of each of m
// tests that keeps the chance of any false alarm among them at a given
// family-wise level (Sidak), the limits beyond which a chi-square of 1 or 2
// degrees of freedom has a given chance, and the quantiles of any degrees of
// freedom for the test of a variance factor. Used by the robust fit and by
// significance.
#pragma once

#include <cstddef>

namespace check {

// 1 - (1 - family)^(1/tests): each test's level.
double sidak_level(double family, std::size_t tests);

// The value that a chi-square of 1 (2) degrees of freedom exceeds with
// probability level, 0 < level < 1.
double chi_square_1_beyond(double level);
double chi_square_2_beyond(double level);

// The p-quantile of a chi-square of dof degrees of freedom (dof >= 1), by
// the cube-root approximation of Wilson and Hilferty, within a few parts
// in a thousand from 3 degrees of freedom up.
double chi_square_quantile(double dof, double p);

}  // namespace check
