// What stadiff-check finds in two station tables: each station of SECOND
// with the first station of its name in FIRST and their differences (the
// same as STADIFF's report), the tolerances it breaks, the counts, the
// statistics per component, the stations beyond tolerance and the names
// repeated or found in one file only. Computed by the run, shown by the
// report, the CSV and the plan view.
#pragma once

#include "check/load.h"
#include "check/number_text.h"
#include "check/options.h"
#include "check/statistics.h"
#include "comparison/matching.h"
#include "comparison/station_table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace check {

using comparison::Station;
using comparison::StationTable;
using comparison::SearchInOrder;

enum Broken : unsigned { none = 0, horizontal = 1, vertical = 2 };

// "horizontal", "vertical", "horizontal+vertical", or empty for none.
std::string_view broken_name(unsigned broken);

// One station of SECOND and what the comparison makes of it.
struct Pair {
    const Station* first = nullptr;  // the match in FIRST; nullptr: only in SECOND
    comparison::Differences d{};     // first minus second where formed
    bool north = false, east = false, elevation = false;  // which differences are formed
    // The horizontal distance, when north and east: from dN and dE as shown
    // at 4 decimals, and itself a value with 4 decimals (exactly so for
    // differences under 100 km), as a number and as shown.
    long double distance = 0;
    NumberText distance_text;
    unsigned broken = none;  // decided on the values as shown
};

// The pair of a station of SECOND and its entry of FIRST (nullptr: none),
// or the entry that FIRST holds for it.
Pair pair_of(const Station* first, const Station& second, const Tolerances& tolerances);
Pair pair_of(const StationTable& first, const Station& second, const Tolerances& tolerances);

struct Counts {
    std::size_t first = 0, second = 0, compared = 0, only_first = 0, only_second = 0;  // stations
    std::size_t repeated_first = 0, repeated_second = 0;  // names that occur more than once
};

// A station of SECOND beyond a tolerance, with the size that orders the list.
struct Beyond {
    long double size;
    std::size_t at;  // entry of SECOND
};

// A name as listed: the entry of its first station and how many carry it.
struct Name {
    std::size_t at;
    std::size_t times;
};

// Names in the order of their first stations.
struct Names {
    std::vector<Name> repeated;  // carried by more than one station
    std::vector<Name> only;      // that the other file lacks
};

struct Findings {
    Counts counts;
    Summary north, east, elevation, distance;
    std::vector<Beyond> beyond;  // largest first, file order among equals
    Names first, second;
};

// Shown each compared station of SECOND (its entry) as the comparison forms it.
using PairSeen = std::function<void(std::size_t, const Pair&)>;

// False when there is no memory for the work.
bool find(const StationTable& first, const StationTable& second, const Tolerances& tolerances,
          Findings* findings, const PairSeen& seen = {});

}  // namespace check
