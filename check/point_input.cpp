// Reading a point file. The whole file is read first: the reader needs its
// bytes at hand to scan quoted fields across lines.
#include "check/point_input.h"

#include "check/message.h"
#include "platform/platform.h"

#include <cstring>
#include <new>

namespace check {
namespace {

// The messages shown of the lines that do not fit; the rest are counted.
constexpr std::size_t shown_faults = 20;

void pad_name(const std::string& name, char out[comparison::name_length]) {
    std::memset(out, ' ', comparison::name_length);
    std::memcpy(out, name.data(), name.size());
}

// The lines that make the file trouble: every one when none may be
// skipped, else those whose name is too long.
bool report_faults(const std::string& path, const PointFile& file, bool skip) {
    std::size_t faults = 0;
    for (const BadLine& b : file.bad) {
        if (skip && !b.long_name) continue;
        if (++faults <= shown_faults) complain(path, "line " + std::to_string(b.line) + ": " + b.reason);
    }
    if (faults > shown_faults) complain(path, std::to_string(faults - shown_faults) + " more lines like these");
    if (faults > 0 && !skip) complain(path, "--skip-bad-lines passes over the lines that do not fit");
    return faults == 0;
}

}  // namespace

bool read_whole_file(const std::string& path, std::string* bytes) {
    if (int reason = platform::read_whole_file(path, bytes); reason != 0) {
        complain(path, "cannot be read: " + platform::reason_text(reason));
        return false;
    }
    return true;
}

bool named_like_coordinate_file(const std::string& name) {
    std::size_t cut = name.find_last_of(platform::folder_separators);
    std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
    if (leaf.size() < 4) return false;
    std::string end = leaf.substr(leaf.size() - 4);
    for (char& c : end) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return end == ".XYZ";
}

PointsRead read_points(const std::string& path, const PointReading& how, comparison::StationTable& table,
                       ElevationsMissing* elevations, PointInput* input) {
    try {
        std::string bytes;
        if (!read_whole_file(path, &bytes)) return PointsRead::trouble;
        PointFile file = read_point_file(bytes, how.columns, comparison::name_length);
        if (!file.trouble.empty()) {
            complain(path, file.trouble);
            return PointsRead::trouble;
        }
        if (!report_faults(path, file, how.skip_bad_lines)) return PointsRead::trouble;
        input->order = file.order;
        input->skipped = std::move(file.bad);
        bool described = false;
        for (const Point& p : file.points) described = described || !p.description.empty();
        for (const Point& p : file.points) {
            comparison::Station s;
            pad_name(p.name, s.name);
            s.easting = p.east;
            s.northing = p.north;
            s.elevation = p.elevation;
            if (!add_as_read(s, how.negative_elevations, table, elevations)) return PointsRead::no_memory;
            if (described) input->descriptions.push_back(p.description);
        }
    } catch (const std::bad_alloc&) {
        return PointsRead::no_memory;
    }
    return PointsRead::done;
}

}  // namespace check
