// Reading coordinate files: the reads of their two records, the station
// reader that turns station and coordinate records into complete stations,
// and the two passes built on it. Called by the comparison run.
#pragma once

#include "comparison/station_table.h"
#include "records/status.h"

#include <cstdint>

namespace comparison {

// Reads the unit to its end into the table, then closes it.
void load_stations(std::int32_t unit, StationTable& table);

// Reads the first file's unit to its end into the table, then closes it.
void first_file_pass(StationTable& table);

// Reads the second file's unit station by station, matching and reporting
// each complete station before the next record is read.
void second_file_pass(const StationTable& table);

// One record of the unit under the station layout (type and 8-character
// name) or the coordinate layout (type and the three coordinates as read),
// with the error and end branches. The status is the first nonzero one of
// the read's calls: 0 done, -1 end of file, or a failure code.
records::Status read_station_record(std::int32_t unit, std::int32_t* type, char* name);
records::Status read_coordinate_record(std::int32_t unit, std::int32_t* type, Station* station);

// The next complete station of the unit, or false at its end.
class StationReader {
public:
    explicit StationReader(std::int32_t unit) : unit_(unit) {}
    bool next(Station* station);
    // The elevation of the last complete station as its field read, before
    // the missing-value rule: for a caller with a rule of its own.
    double elevation_as_read() const { return elevation_as_read_; }

private:
    void note_failure(records::Status status);

    std::int32_t unit_;
    double elevation_as_read_ = 0;
};

}  // namespace comparison
