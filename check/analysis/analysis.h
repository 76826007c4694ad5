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
    std::vector<Entry> observation_of;  // per entry of SECOND, with a fit: its observation, or no_entry
    // When no station is compared by name and --match-radius is given, or
    // with --fit-by-position, the pairs by position of FIRST as read take
    // part in the fit: how many; else 0.
    std::size_t fitted_on_positions = 0;
};

enum class Analysed { done, trouble };

// Works out the fit and the pairs by position from the matches by name
// (per entry of SECOND, its entry of FIRST or no_entry). Trouble (a fit
// that cannot be made, a --stable file that cannot be used) is reported on
// standard error before it returns.
Analysed analyse(const StationTable& first, const StationTable& second, const std::vector<Entry>& by_name,
                 const Options& options, Analysis* a);

// FIRST's station moved by the fit. Every coordinate FIRST holds is
// moved; one it lacks stays missing, and in the transformation of the
// others stands at the value of `other` (SECOND's station it is compared
// with, if any) less the fit's shift, or at the centroid. Its coordinates
// are held to 4 decimals, as the transformed file holds them.
Station moved(const Station& s, const FitResult& f, const Station* other);

}  // namespace check
