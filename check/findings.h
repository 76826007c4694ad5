// What stadiff-check finds in two station tables: each station of SECOND
// with the first station of its name in FIRST and their differences (the
// same as STADIFF's report), the tolerances it breaks, the counts, the
// statistics per component and the stations beyond tolerance. Computed by
// the run, shown by the report, the CSV and the plan view.
#pragma once

#include "check/options.h"
#include "check/statistics.h"
#include "comparison/matching.h"
#include "comparison/station_table.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace check {

using comparison::Station;
using comparison::StationTable;
using comparison::prepare_search;

// Whether a coordinate was read: the missing-value marker is not.
inline bool present(double coordinate) { return coordinate > comparison::missing_value; }

enum Broken : unsigned { none = 0, horizontal = 1, vertical = 2 };

// "horizontal", "vertical", "horizontal+vertical", or empty for none.
std::string_view broken_name(unsigned broken);

// One station of SECOND and what the comparison makes of it.
struct Pair {
    const Station* first = nullptr;  // the match in FIRST; nullptr: only in SECOND
    comparison::Differences d{};     // first minus second where formed
    bool north = false, east = false, elevation = false;  // which differences are formed
    long double distance = 0;        // horizontal, sqrt(dN^2 + dE^2), when north and east
    unsigned broken = none;
};

Pair pair_of(const StationTable& first, const Station& second, const Tolerances& tolerances);

struct Counts {
    std::size_t first = 0, second = 0, compared = 0, only_first = 0, only_second = 0;
    std::size_t repeated_first = 0, repeated_second = 0;  // names that occur more than once
};

// A station of SECOND beyond a tolerance, with the size that orders the list.
struct Beyond {
    long double size;
    std::size_t at;  // entry of SECOND
};

struct Findings {
    Counts counts;
    Summary north, east, elevation, distance;
    std::vector<Beyond> beyond;  // largest first, file order among equals
};

// False when there is no memory for the work.
bool find(const StationTable& first, const StationTable& second, const Tolerances& tolerances,
          Findings* findings);

// Whether a station of FIRST has no station of the same name in SECOND.
inline bool only_in(const StationTable& other, const Station& station) {
    return other.find(station.name) == nullptr;
}

}  // namespace check
