// Station matching and the three kinds of difference line.
#include "comparison/matching.h"

#include "records/output.h"

#include <string_view>

namespace comparison {
namespace {

using records::Item;

constexpr records::Layout station_line = records::program_layout("(1X,A8,1X,F11.4,1X,F11.4,1X,F11.4)");
constexpr records::Layout elevation_line = records::program_layout("(1X,A8,1X,11X,1X,11X,1X,F11.4)");

constexpr double missing = -100.0;

double difference(double first, double second) {
    return first > missing && second > missing ? first - second : no_difference;
}

void write_line(std::int32_t unit, const Station& entry, const Differences& d, Line line) {
    std::string_view name(entry.name, name_length);
    switch (line) {
    case Line::full:
        records::write_items(unit, station_line, {Item(name), Item(d.north), Item(d.east), Item(d.elevation)});
        break;
    case Line::horizontal:
        records::write_items(unit, station_line, {Item(name), Item(d.north), Item(d.east)});
        break;
    case Line::elevation:
        records::write_items(unit, elevation_line, {Item(name), Item(d.elevation)});
        break;
    case Line::none:
        break;
    }
}

}  // namespace

Differences differences(const Station& first, const Station& second) {
    return {difference(first.second, second.second), difference(first.first, second.first),
            difference(first.third, second.third)};
}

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
    Differences d = differences(*entry, station);
    Line line = choose_line(d);
    write_line(3, *entry, d, line);
    write_line(records::console_unit, *entry, d, line);
}

}  // namespace comparison
