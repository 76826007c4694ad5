// What stadiff-check works out beyond the comparison by name, in this
// order: a best fit of FIRST onto SECOND on the stations compared by name;
// then stations found in one file only paired by position (FIRST as
// fitted). The ledger then forms every pair on FIRST as the analysis leaves
// it (its paired stations under their SECOND names, its coordinates
// transformed by the fit), so that every difference after a fit is a
// residual. Run by the run; read by the ledger and the report's sections.
#pragma once

#include "check/analysis/robust_fit.h"
#include "check/load.h"
#include "check/options.h"
#include "comparison/station_table.h"

#include <optional>
#include <vector>

namespace check {

using comparison::Station;
using comparison::StationTable;

struct Analysis {
    struct PositionPair {
        Entry first, second;
    };
    std::vector<PositionPair> position_pairs;  // in the order of FIRST's candidates
    struct Ambiguous {
        Entry first;
        std::vector<Entry> seconds;  // within its radius, in SECOND's order
    };
    std::vector<Ambiguous> ambiguous;

    std::optional<RobustFit> fit;
    std::vector<FitRole> roles;  // per entry of SECOND, with a fit
};

enum class Analysed { done, trouble };

// Works out the fit and the pairs by position from the matches by name
// (per entry of SECOND, its entry of FIRST or no_entry). Trouble (a fit
// that cannot be made, a --stable file that cannot be used) is reported on
// standard error before it returns.
Analysed analyse(const StationTable& first, const StationTable& second, const std::vector<Entry>& by_name,
                 const Options& options, Analysis* a);

// FIRST's station moved by the transformation. A coordinate is formed when
// every coordinate it is computed from is present; else it is missing.
Station moved(const Station& s, const Transform& t);

}  // namespace check
