// The records of a coordinate file as text: any record built by columns,
// the station record (type 1, the name from column 6) and the coordinate
// record (type 2, E(X) in columns 5-18, N(Y) in 19-31, Z in 32-42). The one
// writer of coordinate records for the tests and the benchmark's generator;
// header-only, the standard library only.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace harness {

struct Placed {
    int column;  // 1-based
    std::string_view text;
};

// One record: each text starts at its column, every column not named is
// blank; a later text overwrites an earlier one where they overlap. An
// empty text adds nothing.
inline std::string columns(std::initializer_list<Placed> placed) {
    std::string record;
    for (const Placed& p : placed) {
        if (p.text.empty()) continue;
        const auto at = static_cast<std::size_t>(p.column - 1);
        if (record.size() < at + p.text.size()) record.resize(at + p.text.size(), ' ');
        record.replace(at, p.text.size(), p.text);
    }
    return record;
}

// Type 1 in column 4, the station name from column 6.
inline std::string station_record(std::string_view name) { return columns({{4, "1"}, {6, name}}); }

// Type 2 in column 4; each value's text ends in the last column of its
// field. An empty text leaves its field blank.
inline std::string coordinate_record(std::string_view e, std::string_view n, std::string_view z) {
    const auto ending_at = [](int last, std::string_view v) { return last + 1 - static_cast<int>(v.size()); };
    return columns({{4, "2"}, {ending_at(18, e), e}, {ending_at(31, n), n}, {ending_at(42, z), z}});
}

// A value as a field with 4 decimals shows it: 1234.5000, -1.0000.
inline std::string four_decimals(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

inline std::string coordinate_record(double e, double n, double z) {
    return coordinate_record(four_decimals(e), four_decimals(n), four_decimals(z));
}

}  // namespace harness
