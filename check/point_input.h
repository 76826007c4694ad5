// A point file named as FIRST or SECOND (or as the input of --apply) read
// into a station table: the file's bytes, the point-file reader, its lines
// that do not fit reported as trouble or, when they may be, passed over and
// kept for the report, and each point added under the rule of load.h. Also
// which names are point files. Called by the run and by --apply.
#pragma once

#include "check/load.h"
#include "check/point_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace check {

// A file named so is a coordinate file of STADIFF's kind; any other file is
// a point file.
bool named_like_coordinate_file(const std::string& name);

// The whole of a file; false, with the message written, when it cannot be read.
bool read_whole_file(const std::string& path, std::string* bytes);

struct PointInput {
    std::string order;                      // as used
    std::vector<std::string> descriptions;  // per entry of the table; empty when the file has none
    std::vector<BadLine> skipped;           // the lines passed over
};

struct PointReading {
    std::string_view columns;  // --columns, or empty
    bool skip_bad_lines = false;
    bool negative_elevations = false;
};

enum class PointsRead { done, trouble, no_memory };

// Reads the file into the empty table. Trouble, with the messages written:
// a file that cannot be read, whose order is not known, that holds a line
// that does not fit (unless such lines may be skipped) or a name too long.
PointsRead read_points(const std::string& path, const PointReading& how, comparison::StationTable& table,
                       ElevationsMissing* elevations, PointInput* input);

}  // namespace check
