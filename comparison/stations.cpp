// The station reader and the two coordinate-file passes. The reader never
// stops on bad data: a record that cannot be read under the layout of the
// current state is skipped without a message.
#include "comparison/stations.h"

#include "comparison/matching.h"
#include "records/input.h"
#include "records/program.h"

namespace comparison {
namespace {

using records::Layout;
using records::Status;

constexpr Layout station_record = records::program_layout("(3X,I1,1X,A)");
constexpr Layout coordinate_record = records::program_layout("(3X,I1,F14.4,F13.4,F11.4)");

constexpr double missing = -100.0;

// A coordinate that reads as zero or below (negative zero too) is missing.
double checked(double value) { return value > 0.0 ? value : missing; }

}  // namespace

Status StationReader::read_station_record(std::int32_t* type, char* name) {
    Status s = records::begin_read(unit_, station_record, true, true);
    if (s == 0) s = records::read_integer(*type);
    if (s == 0) s = records::read_text(name, name_length);
    if (s == 0) s = records::end_read();
    note_failure(s);
    return s;
}

Status StationReader::read_coordinate_record(std::int32_t* type, Station* station) {
    Status s = records::begin_read(unit_, coordinate_record, true, true);
    if (s == 0) s = records::read_integer(*type);
    if (s == 0) s = records::read_double(station->first);
    if (s == 0) s = records::read_double(station->second);
    if (s == 0) s = records::read_double(station->third);
    if (s == 0) s = records::end_read();
    note_failure(s);
    return s;
}

// A platform read failure takes nothing, so a second one at the same place
// would repeat for ever: the run ends with its failure report instead.
void StationReader::note_failure(Status status) {
    bool failed = status == records::failure_code(records::Cause::read_failed);
    std::uint64_t at = failed ? records::read_position(unit_) : 0;
    if (failed && failed_ && at == failed_at_) records::fail_read(unit_, records::Cause::read_failed);
    failed_ = failed;
    failed_at_ = at;
}

bool StationReader::next(Station* station) {
    for (;;) {
        std::int32_t type = 0;
        Status s = read_station_record(&type, station->name);
        if (s == records::end_of_file_status) return false;
        if (s != 0 || type != 1) continue;

        // A station record waits for its coordinate record.
        for (;;) {
            s = read_coordinate_record(&type, station);
            if (s == records::end_of_file_status) return false;
            if (s != 0) continue;
            station->first = checked(station->first);
            station->second = checked(station->second);
            station->third = checked(station->third);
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

void first_file_pass(StationTable& table) {
    StationReader reader(1);
    Station station;
    while (reader.next(&station)) {
        if (!table.add(station)) records::fail_run(records::Cause::no_memory);
    }
    records::close_unit(1);
}

void second_file_pass(const StationTable& table) {
    StationReader reader(2);
    Station station;
    while (reader.next(&station)) match_and_report(table, station);
}

}  // namespace comparison
