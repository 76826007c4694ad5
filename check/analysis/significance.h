// Significance of a station's difference at 95 %, from the a-priori standard
// deviation of one coordinate in one survey: one decision per station, of
// 5 % on a difference of noise alone. A station with both a horizontal and
// a vertical difference gives each half that chance by Sidak's rule
// (1 - sqrt 0.95 = 2.53 % each): horizontally when d^2 / (2 S^2) > 7.352
// (chi-square, 2 degrees of freedom), vertically when dZ^2 / (2 SZ^2) >
// 5.002 (1 degree); a station with only one of them tests it at 5 %
// (5.991, 3.841). Both on the differences as shown.
//
// With a fit, the test of its variance factor: sigma0 against the sigma of
// a residual, S sqrt 2, by chi-square on the redundancy, two-sided at 5 %.
// Used by the analysis of the run and its report.
#pragma once

namespace check {

struct Sigma {
    double horizontal = 0, vertical = 0;  // metres, more than 0
};

// The horizontal distance and |dZ| in tenths of a millimetre, as shown, or
// -1 where not formed: which are significant, horizontally (1) and
// vertically (2), as the beyond list's bits.
unsigned significant_components(double distance_tenths, double elevation_tenths, const Sigma& sigma);

struct VarianceTest {
    enum Verdict { accepted, too_small, too_large } verdict = accepted;
    double ratio = 0;  // sigma0 / (S sqrt 2)
};

// The test of sigma0 with the given redundancy (more than 0) against the
// a-priori sigma of one coordinate in one survey.
VarianceTest test_variance(double sigma0, double redundancy, double sigma);

}  // namespace check
