// Reading coordinate files: the station reader that turns station and
// coordinate records into complete stations, and the two passes built on
// it. Called by the comparison run.
#pragma once

#include "comparison/station_table.h"

#include <cstdint>

namespace comparison {

// Reads unit 1 to its end into the table, then closes unit 1.
void first_file_pass(StationTable& table);

// Reads unit 2 station by station, matching and reporting each complete
// station before the next record is read.
void second_file_pass(const StationTable& table);

// The next complete station of the unit, or false at its end.
class StationReader {
public:
    explicit StationReader(std::int32_t unit) : unit_(unit) {}
    bool next(Station* station);

private:
    std::int32_t read_station_record(std::int32_t* type, char* name);
    std::int32_t read_coordinate_record(std::int32_t* type, Station* station);
    void note_failure(std::int32_t status);

    std::int32_t unit_;
    bool failed_ = false;           // the last read failed on the platform
    std::uint64_t failed_at_ = 0;   // and stood here
};

}  // namespace comparison
