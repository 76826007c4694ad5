// A station built for a test: its name blank-padded to 8 characters and its
// coordinates as given. Used by the tests of the comparison and of stadiff-check.
#pragma once

#include "comparison/station_table.h"

#include <algorithm>
#include <cstring>
#include <string_view>

inline comparison::Station station(std::string_view name, double e, double n, double z) {
    comparison::Station s;
    std::memset(s.name, ' ', sizeof s.name);
    std::memcpy(s.name, name.data(), std::min(name.size(), sizeof s.name));
    s.easting = e;
    s.northing = n;
    s.elevation = z;
    return s;
}
