// FIRST (or the input of --apply) after a fit's transformation, as
// --transformed and --apply write it: for a .csv name a point file in the
// order PENZ with a header (and D when the points had descriptions); for
// any other name a coordinate file, which from a coordinate file keeps
// every record in its order and puts the transformed values into the
// columns of each coordinate record, so that STADIFF reads it. A
// coordinate that could not be transformed stays missing. Called by the
// run and by --apply.
#pragma once

#include "check/analysis/fit.h"
#include "comparison/station_table.h"

#include <cstdio>
#include <string>
#include <vector>

namespace check {

struct TransformedInput {
    std::string path;         // the file as opened
    bool coordinate_file = false;  // read by the station reader, not as a point file
    const comparison::StationTable* table = nullptr;  // its stations as read
    const std::vector<std::string>* descriptions = nullptr;  // per entry, or empty
    bool negative_elevations = false;
};

// Whether the output is named as a point file.
bool named_like_point_output(const std::string& name);

// Writes the transformed input to the stream. False, with the message
// written, when a coordinate file cannot be read again.
bool write_transformed(std::FILE* stream, const std::string& output, const TransformedInput& in, const Transform& t);

}  // namespace check
