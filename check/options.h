// The command line of stadiff-check: the options, the two file names, and
// the help and version texts. Parsed by the entry before the run starts.
#pragma once

#include "check/fit.h"
#include "check/position_match.h"
#include "check/significance.h"

#include <optional>
#include <string>

namespace check {

struct Tolerances {
    std::optional<double> horizontal;  // metres, on the horizontal distance
    std::optional<double> vertical;    // metres, on |dZ|
};

// What stadiff-check works out beyond the comparison by name.
struct AnalysisOptions {
    std::optional<Radius> match_radius;  // pair renamed stations by position
    std::optional<Model> fit;            // a best fit of FIRST onto SECOND first
    std::string stable;                  // the stations to fit on, one name a line
    std::optional<Sigma> sigma;          // test the differences for significance
};

struct Options {
    std::string first, second;
    Tolerances tolerances;
    AnalysisOptions analysis;
    std::string csv, svg;  // empty: not written; "-": standard output
    bool list = false;     // every unmatched name, not the first 20
};

// Returns -1 with the options filled in, or the exit status when the run is
// already over: 0 after --help or --version, 2 for a command line that
// cannot be used (its message is on standard error).
int parse_options(int argc, char** argv, Options* options);

}  // namespace check
