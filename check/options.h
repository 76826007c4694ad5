// The command line of stadiff-check: the options, the two file names, and
// the help and version texts. Parsed by the entry before the run starts.
#pragma once

#include "check/tolerance.h"

#include <optional>
#include <string>

namespace check {

struct Tolerances {
    std::optional<Tolerance> horizontal;  // on the horizontal distance
    std::optional<Tolerance> vertical;    // on |dZ|
};

struct Options {
    std::string first, second;
    Tolerances tolerances;
    std::string csv, svg;  // empty: not written; "-": standard output
    bool list = false;     // every unmatched or repeated name, not the first 20
    bool negative_elevations = false;  // an elevation below 0 is a value, not missing
};

// Returns -1 with the options filled in, or the exit status when the run is
// already over: 0 after --help or --version, 2 for a command line that
// cannot be used (its message is on standard error).
int parse_options(int argc, char** argv, Options* options);

}  // namespace check
