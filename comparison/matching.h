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

// The matching of the second file's stations, one after the other. Two
// surveys of one site often list their stations in much the same order, so
// the entry after the last one found is tried before the name index.
class Matching {
public:
    explicit Matching(const StationTable& table) : table_(table) {}

    // Finds the station's entry, trying the entry `guess` first (none: the
    // entry after the last one found), and writes its line to the report
    // file and then to the console; nothing when the table has no such name.
    void match_and_report(const Station& station, std::size_t guess = StationTable::none);

    // Whether the last station was found at the entry after the one before
    // it: the second file is following the first file's order.
    bool in_file_order() const { return in_order_; }

private:
    const StationTable& table_;
    std::size_t next_ = 0;  // the entry after the last one found
    bool in_order_ = true;
};

}  // namespace comparison
