// Station matching and the three kinds of difference line.
#include "comparison/matching.h"

#include "comparison/layouts.h"
#include "records/output.h"

#include <string_view>

namespace comparison {
namespace {

// no_difference lies far below report_threshold, so choose_line recognises a missing value by
// comparison alone. With 1500.25 and 1500.00 the result is 0.25, above -1.0E6 and thus present.
double difference(double first_file, double second_file) {
    return first_file > missing_value && second_file > missing_value ? first_file - second_file
                                                                     : no_difference;
}

// The line goes to the report and then to the console, edited once.
void write_line(const Station& entry, const Differences& d, Line line) {
    // The length is passed explicitly, so the name needs no terminator.
    std::string_view name(entry.name, name_length);
    switch (line) {
    case Line::full:
        records::write_items_to_both<station_line>(report_unit, records::console_unit, name, d.north, d.east,
                                                   d.elevation);
        break;
    case Line::horizontal:
        // One item fewer ends station_line before its elevation column.
        records::write_items_to_both<station_line>(report_unit, records::console_unit, name, d.north, d.east);
        break;
    case Line::elevation:
        records::write_items_to_both<elevation_line>(report_unit, records::console_unit, name, d.elevation);
        break;
    case Line::none:
        break;
    }
}

}  // namespace

Differences differences(const Station& first_file, const Station& second_file) {
    return {difference(first_file.northing, second_file.northing),
            difference(first_file.easting, second_file.easting),
            difference(first_file.elevation, second_file.elevation)};
}

// Northing is not consulted. East 0.5 with elevation no_difference gives horizontal; both missing
// give none. The comparisons are strict, so a value of exactly -1.0E6 is neither above nor below
// and also gives none.
Line choose_line(const Differences& d) {
    bool east = d.east > report_threshold, east_below = d.east < report_threshold;
    bool elevation = d.elevation > report_threshold, elevation_below = d.elevation < report_threshold;
    if (east && elevation) return Line::full;
    if (east && elevation_below) return Line::horizontal;
    if (east_below && elevation) return Line::elevation;
    return Line::none;
}

void match_and_report(const StationTable& table, const Station& station) {
    const Station* entry = table.find(station.name);
    if (entry == nullptr) return;
    // The table's entry goes first, which fixes the sign as first file minus second.
    Differences d = differences(*entry, station);
    Line line = choose_line(d);
    write_line(*entry, d, line);
}

}  // namespace comparison
