// End-to-end tests of the matching when the second file lists its stations
// in another order than the first: the line of each station depends on the
// station alone, whatever comes before or after it.
#include <algorithm>
#include <numeric>
#include <random>

#include "e2e/stadiff_e2e.h"

namespace e2e {
namespace {

using harness::TempDir;

const std::string zero = "      .0000";

// A whole number as an F11.4 field shows it.
std::string whole(int v) {
    if (v == 0) return zero;
    std::string text = std::to_string(v) + ".0000";
    return std::string(11 - text.size(), ' ') + text;
}

// One station of the second file with the records around it, and the line
// it must give ("" for none). Entry i of the first file has the easting
// i + 1 and the second file's stations the easting 1, so the E(X)
// difference of a line names the entry it was matched with.
struct Block {
    std::vector<std::string> records;
    std::string line;
};

struct Files {
    std::vector<std::string> first;
    std::vector<Block> second;
};

// Station k of the second file is of kind k % 7: plain; with records of
// other types before its coordinates; a name the first file lacks; followed
// by a station record whose name reads as a number (which is read again as
// the station, and the first is dropped); a name the first file holds
// twice; a name with text after column 13; a short name.
Files files(int stations) {
    Files f;
    // Adds an entry to the first file; the number of the entry.
    auto entry = [&](const std::string& name) {
        const int i = static_cast<int>(f.first.size() / 2);
        f.first.push_back(station_record(name));
        f.first.push_back(coordinate_record(std::to_string(i + 1) + ".0", "2000.0", "100.0"));
        return i;
    };
    auto line = [&](const std::string& name) { return full_line(name, zero, whole(entry(name)), zero); };
    const std::string coordinates = coordinate_record("1.0", "2000.0", "100.0");
    std::vector<std::string> twins;
    for (int k = 0; k < stations; ++k) {
        const std::string digits = std::to_string(100000 + k).substr(1);
        const std::string name = "S" + digits;
        Block b;
        switch (k % 7) {
        case 0:
            b = {{station_record(name), coordinates}, line(name)};
            break;
        case 1:
            b = {{station_record(name), "   3    1.5000   PRISM", "   5 CODE", coordinates}, line(name)};
            break;
        case 2:
            b = {{station_record("X" + digits), coordinates}, ""};
            break;
        case 3:
            b = {{station_record(name), station_record("7" + digits), coordinates}, line("7" + digits)};
            break;
        case 4:
            b = {{station_record(name), coordinates}, line(name)};
            twins.push_back(name);
            break;
        case 5:
            b = {{station_record(name) + "  TAIL", coordinates}, line(name)};
            break;
        case 6:
            b = {{station_record(std::to_string(k) + "Q"), coordinates}, line(std::to_string(k) + "Q")};
            break;
        }
        f.second.push_back(b);
    }
    for (const std::string& name : twins) entry(name);  // later twins are never used
    return f;
}

// The second file's stations in the first file's order, reversed, shuffled,
// and shuffled within blocks of 300 (a crew walking the site in another
// order): each order gives each station's line, in that order.
TEST(StationOrder, EachStationGivesItsLineInAnyOrder) {
    constexpr int stations = 3000;  // the second file spans a few hundred blocks
    const Files f = files(stations);
    std::vector<int> same(stations);
    std::iota(same.begin(), same.end(), 0);
    std::vector<int> reversed(same.rbegin(), same.rend());
    std::mt19937 random(5);
    std::vector<int> shuffled = same;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<int> in_blocks = same;
    for (int at = 0; at < stations; at += 300) {
        std::shuffle(in_blocks.begin() + at, in_blocks.begin() + std::min(stations, at + 300), random);
    }
    const struct {
        const char* label;
        const std::vector<int>& order;
    } orders[] = {{"same", same}, {"reversed", reversed}, {"shuffled", shuffled}, {"in blocks", in_blocks}};
    TempDir dir;
    dir.write("A.XYZ", file_of(f.first));
    for (const auto& o : orders) {
        SCOPED_TRACE(o.label);
        std::vector<std::string> records, lines;
        for (int k : o.order) {
            const Block& b = f.second[static_cast<std::size_t>(k)];
            records.insert(records.end(), b.records.begin(), b.records.end());
            if (!b.line.empty()) lines.push_back(b.line);
        }
        dir.write("B.XYZ", file_of(records));
        expect_report(file_mode, dir, lines);
    }
}

}  // namespace
}  // namespace e2e
