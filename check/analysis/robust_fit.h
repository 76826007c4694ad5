// The robust fit of stadiff-check: the model fitted on the stable stations,
// either those named or those left after the robust loop (fit, leave out
// the station with the largest residual when it is beyond the tolerance, or
// beyond 3 times sigma0 without one, fit again, until none is). Called by
// the analysis of the run.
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

struct RobustFit {
    enum Outcome { solved, too_few, degenerate, no_majority } outcome = too_few;
    FitResult fit;
    std::vector<char> used;        // per observation: in the final fit
    std::size_t candidates = 0;    // the observations the model could use
    std::size_t left_out = 0;      // of them, not used
};

// The residual of one station, FIRST transformed minus SECOND: E, N, Z.
void residual(const Transform& t, const Observation& o, double r[3]);

void fit_robustly(const std::vector<Observation>& observations, const FitChoice& choice, RobustFit* result);

}  // namespace check
