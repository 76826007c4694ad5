// The station reader and the two coordinate-file passes. The reader never
// stops on bad data: a record that cannot be read under the layout of the
// current state is skipped without a message.
#include "comparison/stations.h"

#include "comparison/layouts.h"
#include "comparison/matching.h"
#include "records/input.h"
#include "records/program.h"

#include <span>

namespace comparison {
namespace {

using records::Status;

// A coordinate that reads as zero or below (negative zero too) is missing.
double present_or_missing(double value) { return value > 0.0 ? value : missing_value; }

}  // namespace

Status read_station_record(std::int32_t unit, std::int32_t* type, char* name) {
    return records::read_items<station_record>(unit, true, true, *type,
                                               std::span<char, name_length>(name, name_length));
}

Status read_coordinate_record(std::int32_t unit, std::int32_t* type, Station* station) {
    return records::read_items<coordinate_record>(unit, true, true, *type, station->easting,
                                                  station->northing, station->elevation);
}

// A platform read failure is no faulty record: it leaves the read in the
// middle of a record, where reading on would take the rest of one line for
// a record of its own or lose a station. The run ends with its failure
// report rather than give a result the file does not hold.
void StationReader::note_failure(Status status) {
    if (status == records::failure_code(records::Cause::read_failed)) {
        records::fail_read(unit_, records::Cause::read_failed);
    }
}

bool StationReader::next(Station* station) {
    for (;;) {
        std::int32_t type = 0;
        Status s = read_station_record(unit_, &type, station->name);
        note_failure(s);
        if (s == records::end_of_file_status) return false;
        if (s != records::done || type != 1) continue;

        // A station record waits for its coordinate record.
        for (;;) {
            s = read_coordinate_record(unit_, &type, station);
            note_failure(s);
            if (s == records::end_of_file_status) return false;
            if (s != records::done) continue;
            elevation_as_read_ = station->elevation;
            station->easting = present_or_missing(station->easting);
            station->northing = present_or_missing(station->northing);
            station->elevation = present_or_missing(station->elevation);
            if (type == 1) {
                // Another station record: it is read again as one, and the
                // waiting station is dropped.
                records::step_back(unit_);
                break;
            }
            if (type == 2) return true;
        }
    }
}

void load_stations(std::int32_t unit, StationTable& table) {
    StationReader reader(unit);
    Station station;
    while (reader.next(&station)) {
        if (!table.add(station)) records::fail_run(records::Cause::no_memory);
    }
    records::close_unit(unit);
}

void first_file_pass(StationTable& table) { load_stations(first_file_unit, table); }

void second_file_pass(const StationTable& table) {
    StationReader reader(second_file_unit);
    Station station;
    while (reader.next(&station)) match_and_report(table, station);
}

}  // namespace comparison
