// The robust fit of stadiff-check: the model fitted on the stable stations,
// either those named or those the robust loop keeps. The loop starts from a
// fit a minority cannot drag (the least quartile of squares over random
// minimal sets of stations, with a fixed seed), keeps the stations that
// pass the test under it, and then, round by round, fits them by least
// squares and tests every station against that fit: a component with a
// tolerance is beyond when its residual as shown is greater, one without
// when its normalised residual fails a test at 5 % over the whole site.
// It ends when a round keeps the stations it was given. Called by the
// analysis of the run.
#pragma once

#include "check/analysis/fit.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace check {

// A station's part in the fit: none (not compared by name, or lacking the
// coordinates the model uses), used, or left out.
enum class FitRole : std::uint8_t { none, used, left_out };

struct FitChoice {
    Model model = Model::helmert;
    // The tolerances in tenths of a millimetre, rounded down: a residual
    // shown greater is beyond.
    std::optional<double> horizontal, vertical;
    // Per observation, the stations to fit on, with no loop; empty: the loop.
    std::vector<char> stable;
};

// The chance, over all the stations of a site, that the loop's test leaves
// out any station that did not move.
constexpr double family_error = 0.05;

struct RobustFit {
    enum Outcome { solved, too_few, degenerate, no_majority, too_few_left } outcome = too_few;
    FitResult fit;
    std::vector<char> used;        // per observation: in the final fit
    std::size_t candidates = 0;    // the observations the model could use
    std::size_t left_out = 0;      // of them, not used
    // Per observation, its test against the final fit: the larger of its
    // components' test values over their limits (more than 1: it fails);
    // -1 for one the model cannot use.
    std::vector<float> test;
    // The limits of the normalised residuals' squares: chi-square of 2
    // (horizontal) and 1 (vertical) degrees of freedom at the level of each
    // of the tests, the family-wise error shared by Sidak's rule.
    double critical_horizontal = 0, critical_vertical = 0;
    std::size_t tests = 0;   // the station tests by the normalised residual the level is shared among
    std::size_t rounds = 0;  // the least-squares rounds of the loop
    // The RMS of the residuals of the stations used, E, N, Z, metres (0 where none).
    double rms[3]{};
};

// The residual of one station, FIRST transformed minus SECOND: E, N, Z.
void residual(const Transform& t, const Observation& o, double r[3]);

void fit_robustly(const std::vector<Observation>& observations, const FitChoice& choice, RobustFit* result);

}  // namespace check
