// Station matching and difference lines: for a complete station of the
// second file, the first table entry of the same name, the differences
// first file minus second file, and the line that shows them, written to
// the report file and then to the console. Called by the second-file pass.
#pragma once

#include "comparison/station_table.h"

namespace comparison {

inline constexpr double no_difference = -999999999.99;
inline constexpr double report_threshold = -1.0E6;

struct Differences {
    double north, east, elevation;
};

// Each difference formed where both values are present, else no_difference.
Differences differences(const Station& first_file, const Station& second_file);

enum class Line { full, horizontal, elevation, none };

// The line to write, chosen by the easting and elevation differences.
Line choose_line(const Differences& d);

void match_and_report(const StationTable& table, const Station& station);

}  // namespace comparison
