// Delimited point files as survey controllers and office software export
// them: one point a line, its fields separated by commas (or by blanks and
// tabs), in an order of the columns P (the name), N, E, Z and D (a
// description). The order is named by a header line, or else given (one
// order for both files, each of which may have a header); quoting as
// in RFC 4180, a UTF-8 byte-order mark, CR LF, blank lines and "#" comment
// lines are taken in their stride. Pure: bytes in, points and faults out.
// Used by the run's reading of FIRST and SECOND and by --apply.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// The orders --columns takes; a NEZ file's points are named by their
// number in the file, 1 up.
inline constexpr std::string_view point_orders[] = {"PNEZD", "PENZD", "PNEZ", "PENZ", "NEZ"};

// The order of the text given to --columns, in capitals, or nothing when
// it is none of point_orders (either case is taken).
std::optional<std::string> column_order(std::string_view text);

struct Point {
    std::string name;         // as read; not padded
    double east = 0, north = 0, elevation = 0;  // an empty field reads as 0
    std::string description;  // empty without a D column
    std::size_t line = 0;     // where its line starts
};

struct BadLine {
    std::size_t line = 0;
    std::string reason;
    bool long_name = false;  // a name the station table cannot hold: never skipped
};

struct PointFile {
    std::string order;  // the order used: one letter per column
    bool header = false;
    std::vector<Point> points;
    std::vector<BadLine> bad;  // lines that do not fit the order
    std::string trouble;       // why the file cannot be read at all; empty when it can
};

// Reads the bytes of a point file in the order its header line names, or
// without one in the order given (empty: none). A line that does not fit is kept in bad, with its
// number, and read no further; so is one whose name is longer than
// longest_name.
PointFile read_point_file(std::string_view bytes, std::string_view order, std::size_t longest_name);

}  // namespace check
