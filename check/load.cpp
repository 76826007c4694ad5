// Loading a table. The reader applies STADIFF's rule (0 or below is
// missing); the elevation as read decides what the companion keeps.
#include "check/load.h"

#include "check/progress.h"
#include "comparison/stations.h"
#include "records/units.h"

namespace check {
namespace {

// Only a value greater than 0 is kept: 0, a negative one and a NaN all fail the comparison and
// become missing.
double present_or_missing(double coordinate) { return coordinate > 0 ? coordinate : missing; }

}  // namespace

bool add_as_read(comparison::Station station, bool negative_elevations, comparison::StationTable& table,
                 ElevationsMissing* elevations) {
    double z = station.elevation;
    if (z < 0) {
        // Counted whether or not negative_elevations is set: with it, a station at -5.2 keeps its
        // elevation and still raises this count.
        ++elevations->below_zero;
    } else if (!(z > 0)) {
        ++elevations->zero;
    }
    station.easting = present_or_missing(station.easting);
    station.northing = present_or_missing(station.northing);
    station.elevation = negative_elevations && z < 0 ? z : present_or_missing(z);
    return table.add(station);
}

bool load(std::int32_t unit, bool negative_elevations, comparison::StationTable& table,
          ElevationsMissing* elevations) {
    comparison::StationReader reader(unit);
    comparison::Station station;
    bool room = true;
    while (room && reader.next(&station)) {
        // Puts the unruled elevation back, since add_as_read needs the sign to count and keep it.
        station.elevation = reader.elevation_as_read();
        // True at counts that are multiples of 4096, first at 0.
        if ((table.count() & 4095) == 0) progress().tick();
        room = add_as_read(station, negative_elevations, table, elevations);
    }
    // Reached when the table had no room too, so the unit is closed on failure as well.
    records::close_unit(unit);
    return room;
}

}  // namespace check
