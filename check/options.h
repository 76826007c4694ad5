// The command line of stadiff-check: the options, the two file names, and
// the help and version texts. Parsed by the entry before the run starts.
#pragma once

#include "check/analysis/fit.h"
#include "check/analysis/position_match.h"
#include "check/analysis/significance.h"
#include "check/length.h"

#include <optional>
#include <string>

namespace check {

struct Tolerances {
    std::optional<Length> horizontal;  // on the horizontal distance
    std::optional<Length> vertical;    // on |dZ|
};

// What stadiff-check works out beyond the comparison by name.
struct AnalysisOptions {
    std::optional<LengthPair> match_radius;  // pair renamed stations by position: H[,V]
    std::optional<Model> fit;                // a best fit of FIRST onto SECOND first
    std::string stable;                      // the stations to fit on, one name a line
    bool fit_by_position = false;            // the pairs by position of FIRST as read take part in the fit
    std::optional<LengthPair> sigma;         // test the differences for significance: S[,SZ]

    // The vertical sigma: SZ, or S when left out.
    const Length& vertical_sigma() const { return sigma->second ? *sigma->second : sigma->first; }
    Radius radius() const;
    Sigma sigmas() const;
};

// The files stadiff-check reads and writes beyond the report on standard output.
struct FileOptions {
    std::string report;        // the report to a file, not to standard output
    std::string columns;       // the order of the point files' columns; empty: their header's
    bool skip_bad_lines = false;
    std::string transformed;   // FIRST after the fit
    std::string parameters;    // the fit as JSON
    std::string dxf;           // the plan view as a drawing
    std::string apply;         // a saved fit, applied to FIRST and written to SECOND
};

struct Options {
    std::string first, second;  // with --apply: IN and OUT
    Tolerances tolerances;
    AnalysisOptions analysis;
    std::string csv, svg;  // empty: not written; "-": standard output
    bool list = false;     // every unmatched or repeated name, not the first 20
    bool negative_elevations = false;  // an elevation below 0 is a value, not missing
    FileOptions files;
};

// Returns -1 with the options filled in, or the exit status when the run is
// already over: 0 after --help or --version, 2 for a command line that
// cannot be used (its message is on standard error).
int parse_options(int argc, char** argv, Options* options);

}  // namespace check
