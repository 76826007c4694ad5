// The command line of stadiff-check: the options, the two file names, and
// the help and version texts. Parsed by the entry before the run starts.
#pragma once

#include <optional>
#include <string>

namespace check {

struct Tolerances {
    std::optional<double> horizontal;  // metres, on the horizontal distance
    std::optional<double> vertical;    // metres, on |dZ|
};

struct Options {
    std::string first, second;
    Tolerances tolerances;
    std::string csv, svg;  // empty: not written; "-": standard output
    bool list = false;     // every unmatched name, not the first 20
};

// Returns -1 with the options filled in, or the exit status when the run is
// already over: 0 after --help or --version, 2 for a command line that
// cannot be used (its message is on standard error).
int parse_options(int argc, char** argv, Options* options);

}  // namespace check
