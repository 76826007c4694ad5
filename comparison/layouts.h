// The program's files: their units, the two records of a coordinate file
// and the report's header and difference lines. The one place they are
// written down; the run, the passes, the matching, and the tests and
// benchmarks of the record layer use them.
#pragma once

#include "records/layout.h"

#include <cstdint>

namespace comparison {

inline constexpr std::int32_t first_file_unit = 1;
inline constexpr std::int32_t second_file_unit = 2;
inline constexpr std::int32_t report_unit = 3;

using records::program_layout;

// Column 4 the record type, then the station name in columns 6-13.
inline constexpr records::Layout station_record = program_layout("(3X,I1,1X,A)");
// Column 4 the record type, then easting, northing and elevation.
inline constexpr records::Layout coordinate_record = program_layout("(3X,I1,F14.4,F13.4,F11.4)");

inline constexpr records::Layout report_header = program_layout(
    "(' FILE ',A,/,' MINUS',/,' FILE ',A,/,/,'  STATION  N(Y) DIFF.  E(X) DIFF.     Z DIFF.')");
// Name, northing, easting and elevation differences; with one item fewer it
// stops before the elevation (the horizontal line).
inline constexpr records::Layout station_line = program_layout("(1X,A8,1X,F11.4,1X,F11.4,1X,F11.4)");
// Name and elevation difference, the other columns blank.
inline constexpr records::Layout elevation_line = program_layout("(1X,A8,1X,11X,1X,11X,1X,F11.4)");

}  // namespace comparison
