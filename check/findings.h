// What stadiff-check finds in the ledger, in one pass over its rows: the
// counts, the statistics per component, the stations beyond tolerance and
// those significant, the tolerance bands and the percentiles of the
// horizontal differences. Worked out by the run, shown by the report, the
// CSV and the plan view.
#pragma once

#include "check/analysis/bands.h"
#include "check/ledger.h"
#include "check/options.h"
#include "check/statistics.h"

#include <cstddef>
#include <vector>

namespace check {

struct Counts {
    std::size_t first = 0, second = 0, compared = 0, only_first = 0, only_second = 0;  // stations
    std::size_t by_position = 0;                           // of the compared
    std::size_t repeated_first = 0, repeated_second = 0;  // names that occur more than once
};

struct Findings {
    Counts counts;
    Summary north, east, elevation, distance;  // where: the row
    std::vector<std::size_t> beyond;       // rows beyond a tolerance, largest first, file order among equals
    std::vector<std::size_t> significant;  // rows significant, by the larger significant component
    // Rows compared after a fit with no residual to test (neither E and N
    // nor Z in both files), in file order; with a tolerance or a sigma.
    std::vector<std::size_t> unchecked;
    Bands horizontal_bands, vertical_bands;
    bool percentiles = false;  // some horizontal difference, with a tolerance or a sigma
    double p50 = 0, p95 = 0;   // tenths, of the horizontal differences
};

Findings tally(const Ledger& ledger, const Options& options);

}  // namespace check
