// What stadiff-check works out beyond the comparison by name, in this
// order: a best fit of FIRST onto SECOND on the stations compared by name;
// then stations found in one file only paired by position (FIRST as
// fitted); then, on the final differences, significance and the tolerance
// bands. The comparison itself then runs on FIRST as the analysis leaves
// it (its paired stations under their SECOND names, its coordinates
// transformed by the fit), so that every difference after a fit is a
// residual. Run by the run; shown by the report, the CSV and the plan view.
#pragma once

#include "check/analysis/bands.h"
#include "check/findings.h"
#include "check/options.h"
#include "check/analysis/robust_fit.h"
#include "comparison/station_table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace check {

using comparison::Station;
using comparison::StationTable;

struct Analysis {
    const StationTable* first = nullptr;    // FIRST as read
    const StationTable* raw = nullptr;      // FIRST with its paired stations renamed
    const StationTable* working = nullptr;  // that, transformed by the fit

    struct PositionPair {
        std::size_t first, second;  // entries of FIRST and SECOND
    };
    std::vector<PositionPair> position_pairs;
    std::vector<std::int64_t> position_first_of;  // per entry of SECOND: its pair's entry of FIRST, or -1
    struct Ambiguous {
        std::size_t first;                 // entry of FIRST
        std::vector<std::size_t> seconds;  // entries of SECOND within its radius
    };
    std::vector<Ambiguous> ambiguous;

    std::optional<RobustFit> fit;
    // Per entry of SECOND, the fit's observation (-1: none): the first
    // entry of each name compared by name.
    std::vector<std::int64_t> observation_of;
    std::vector<char> roles;  // per observation: '+' used, '-' left out, 0 of no use to the model
    // When no station is compared by name and --match-radius is given, or
    // with --fit-by-position, the pairs by position of FIRST as read take
    // part in the fit: how many; else 0.
    std::size_t fitted_on_positions = 0;
    // Entries of SECOND compared after the fit with no residual to test
    // (neither E and N nor Z in both files), in file order; judged only
    // with a tolerance or a sigma.
    std::vector<std::size_t> unchecked;

    struct Significant {
        std::size_t at;     // entry of SECOND
        unsigned which;     // horizontal, vertical (as in Broken)
        double size;        // tenths: the larger significant component
    };
    std::vector<Significant> significant;  // largest first, file order among equals

    Bands horizontal_bands, vertical_bands;
    std::vector<double> distances;  // tenths: the horizontal differences, in no order
    double p50 = 0, p95 = 0;        // tenths, of those differences; when any

    std::unique_ptr<StationTable> renamed_table, fitted_table;
};

enum class Analysed { done, trouble, no_memory };

// Works out the fit and the pairs by position. Trouble (a fit that cannot
// be made, a --stable file that cannot be used) is reported on standard
// error before it returns.
Analysed analyse(const StationTable& first, const StationTable& second, const Options& options, Analysis* a);

// The bands and the significance, one compared station at a time as the
// findings form its differences (on FIRST as the analysis leaves it), and
// then their order and the percentiles. Judging may throw std::bad_alloc.
void judge(const Options& options, std::size_t second_entry, const Pair& p, Analysis* a);
void finish_judging(Analysis* a);

// A tolerance in whole tenths of a millimetre, rounded down, and twice it
// the same way: a value shown at 4 decimals beyond it has more tenths.
double tolerance_tenths(const Tolerance& t);
double twice_tolerance_tenths(const Tolerance& t);

// Which components of a compared station's difference are significant
// (horizontal, vertical as in Broken).
unsigned significance_of(const Pair& p, const Sigma& sigma);

// Whether the fit leaves this entry of SECOND out ('-'), uses it ('+'), or
// has no part in it (0).
char fit_role(const Analysis& a, std::size_t second_entry);

}  // namespace check
