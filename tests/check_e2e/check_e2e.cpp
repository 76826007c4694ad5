// Fixtures of the stadiff-check end-to-end tests.
#include "check_e2e/check_e2e.h"

#include "harness/coordinate_records.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace check_e2e {

namespace {

// Right-aligns with leading spaces: 500000 at width 14 becomes three spaces and "500000.0000". The
// width is a minimum, so a longer number is not cut and would shift the columns after it.
std::string fixed(double v, int width) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*.4f", width, v);
    return buffer;
}

}  // namespace

std::string four_decimals(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    return buffer;
}

// An empty list still yields the heading line. Stations keep the order of the vector, each name
// record directly before its coordinates.
std::string coordinate_file(const std::vector<Written>& stations) {
    std::string out = "    GENERATED FOR A TEST\r\n";
    for (const Written& s : stations) {
        out += harness::station_record(s.name) + "\r\n";
        out += harness::coordinate_record(s.e, s.n, s.z) + "\r\n";
    }
    return out;
}

void write_files(const harness::TempDir& dir, const std::vector<Written>& a, const std::vector<Written>& b) {
    dir.write("A.XYZ", coordinate_file(a));
    dir.write("B.XYZ", coordinate_file(b));
}

// The draws come from one generator in a fixed order, so a seed reproduces the same pair with the
// same standard library. Adding, removing or reordering a draw changes all the data after it.
Pair generated_pair(unsigned seed, int n) {
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    Pair p;
    p.first = p.second = "    GENERATED PAIR\r\n";
    for (int i = 0; i < n; ++i) {
        // With n = 100 the modulus is 98, so i = 98 and 99 reuse the numbers 0 and 1; the name
        // repeats only if the letter matches too. Below n = 50 no number repeats.
        std::string name = (chance(0.5) ? "P" : "T") + std::to_string(i % (n - n / 50));  // some repeat
        double e = 500000 + uniform(0, 2000), north = 4200000 + uniform(0, 2000), z = 100 + uniform(0, 50);
        for (int file = 0; file < 2; ++file) {
            std::string& out = file == 0 ? p.first : p.second;
            // Drawn separately for each file, so a station can also be absent from both.
            if (chance(0.02)) continue;  // only in the other file
            double de = 0, dn = 0, dz = 0;
            if (file == 1) {
                // About 3% of the stations may move by up to 0.2 per axis, the rest by at most
                // 0.01.
                double size = chance(0.03) ? 0.2 : 0.01;
                de = uniform(-size, size), dn = uniform(-size, size), dz = uniform(-size, size);
            }
            if (chance(0.02)) out += "   3       1.6250  PRISM HEIGHT\r\n";
            if (chance(0.01)) out += "   2   12X4.5678\r\n";                // faulty, skipped
            out += harness::station_record(name) + "\r\n";
            if (chance(0.01)) out += "   1 100\r\n";                        // drops the station before it
            if (chance(0.02)) out += "   5 CODE NAIL\r\n";
            if (chance(0.01)) out += "   2   1.5X\r\n";                     // faulty coordinates, skipped
            // The shift is subtracted, so first minus second gives de, up to rounding to four
            // decimals.
            std::string ce = chance(0.03) ? fixed(0, 14) : fixed(e - de, 14);
            std::string cn = chance(0.03) ? fixed(-5, 13) : fixed(north - dn, 13);
            // Eleven spaces stand in for a missing height and keep the field at its usual width.
            std::string cz = chance(0.05) ? std::string(11, ' ') : fixed(z - dz, 11);
            out += harness::coordinate_record(ce, cn, cz) + "\r\n";
        }
    }
    return p;
}

harness::Result check(const harness::TempDir& dir, std::vector<std::string> args) {
    return harness::run({.args = std::move(args), .cwd = dir.path(), .program = STADIFF_CHECK_BINARY,
                         .timeout_ms = 60000});
}

harness::Result stadiff(const harness::TempDir& dir, std::string_view first, std::string_view second,
                        std::string_view report) {
    // One answer per line on standard input, in the order first file, second file, report.
    std::string answers = std::string(first) + "\n" + std::string(second) + "\n" + std::string(report) + "\n";
    return harness::run({.stdin_bytes = answers, .cwd = dir.path(), .program = STADIFF_BINARY,
                         .timeout_ms = 60000});
}

// A final separator adds no empty last item: "a,b," gives two items, while "a,,b" gives three. The
// separator must not be empty, or the loop would never advance.
std::vector<std::string> lines(std::string_view text, std::string_view end) {
    std::vector<std::string> out;
    while (!text.empty()) {
        std::size_t at = text.find(end);
        out.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + end.size());
    }
    return out;
}

// Binary mode keeps the CRLF line ends intact on every platform. A file that cannot be opened
// reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void copy_examples(const harness::TempDir& dir) {
    dir.write("SITE1.XYZ", read_file(EXAMPLES_DIR "/SITE1.XYZ"));
    dir.write("SITE2.XYZ", read_file(EXAMPLES_DIR "/SITE2.XYZ"));
}

void copy_resurvey(const harness::TempDir& dir) {
    dir.write("DEPOT1.XYZ", read_file(EXAMPLES_DIR "/DEPOT1.XYZ"));
    dir.write("DEPOT2.XYZ", read_file(EXAMPLES_DIR "/DEPOT2.XYZ"));
}

std::vector<Row> csv_rows(std::string_view csv) {
    std::vector<Row> rows;
    std::vector<std::string> all = lines(csv, "\r\n");
    // Starts at 1 to pass over the header row.
    for (std::size_t i = 1; i < all.size(); ++i) {
        std::vector<std::string> f = lines(all[i], ",");
        // Restores trailing empty fields that lines() leaves out, so f[0] to f[6] always exist.
        f.resize(7);
        rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
    }
    return rows;
}

}  // namespace check_e2e
