// A coordinate file read into stadiff-check's station table: STADIFF's own
// station reader, then the companion's rule for what is missing, with the
// elevations it took as missing counted. Called by the run; the rule also
// by the reading of point files.
#pragma once

#include "comparison/station_table.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace check {

// What a missing coordinate is held as in stadiff-check's tables: a value
// no field reads as, so that with --negative-elevations every elevation
// read, -100 too, stays a value.
inline constexpr double missing = -std::numeric_limits<double>::infinity();

// Whether a coordinate was read.
inline bool present(double coordinate) { return coordinate > missing; }

// A station of a table by its number in file order, and the one value that
// says there is none. A table holds fewer entries than that value.
using Entry = std::uint32_t;
inline constexpr Entry no_entry = UINT32_MAX;

// The elevations of one file's complete stations taken as missing.
struct ElevationsMissing {
    std::size_t zero = 0;        // a field empty or 0
    std::size_t below_zero = 0;  // below 0, missing unless they are taken as values
};

// Reads the open unit to its end into the table and closes it. An easting or
// northing of 0 or below is missing, as in STADIFF; so is an elevation, or,
// with negative_elevations, only one of 0. False when no memory could be had.
bool load(std::int32_t unit, bool negative_elevations, comparison::StationTable& table,
          ElevationsMissing* elevations);

// Adds a station whose coordinates are as read, before any rule for what is
// missing, under the rule load applies. False when no memory could be had.
bool add_as_read(comparison::Station station, bool negative_elevations, comparison::StationTable& table,
                 ElevationsMissing* elevations);

}  // namespace check
