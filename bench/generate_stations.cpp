// Writes a pair of coordinate files for the whole-run benchmark: the same
// site measured twice. Most stations are in both files with differences of a
// few millimetres; some values are missing, some records are faulty, some
// records are of types the reader skips, and a few stations are in one file
// only. The second survey lists its stations in the first one's order, or
// shuffled, reversed, or shuffled within blocks of a few hundred (a crew
// walking the site in another order); each station keeps its records and
// values whatever the order. The output is the same for the same arguments.
// With MOVERS, that many stations, evenly spread (station i moved when
// i % (STATIONS / MOVERS) is 4), moved 5 to 30 cm in plan take the place of
// the disturbed marks (one in 1009, 0.75 m north).
//
//   generate_stations STATIONS FIRST.XYZ SECOND.XYZ [same|shuffled|reversed|blocks [MOVERS]]
#include "tests/harness/coordinate_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct Coordinates {
    double easting;
    double northing;
    double elevation;
};

class CoordinateFile {
public:
    explicit CoordinateFile(const char* path) : file_(std::fopen(path, "wb")) {}
    ~CoordinateFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    CoordinateFile(const CoordinateFile&) = delete;
    CoordinateFile& operator=(const CoordinateFile&) = delete;

    // Closes the file; false when any write or the close failed.
    bool finish() {
        bool good = ok();
        good = std::fclose(file_) == 0 && good;
        file_ = nullptr;
        return good;
    }
    bool ok() const { return file_ != nullptr && !std::ferror(file_); }

    void line(const std::string& record) {
        std::fwrite(record.data(), 1, record.size(), file_);
        std::fputs("\r\n", file_);
    }

private:
    std::FILE* file_;
};

// What happens to station i in each file; the choices repeat with fixed
// periods so that every run of the same size has the same mix.
bool every(long i, long period, long phase = 0) { return i % period == phase; }

void write_station(CoordinateFile& f, long i, const char* name, const Coordinates& c) {
    if (every(i, 97, 5)) f.line("   X FAULTY TYPE");      // skipped in the station state
    f.line(harness::station_record(name));
    if (every(i, 10, 3)) f.line("   3    1.5000   PRISM");  // other types before the coordinates
    if (every(i, 23, 7)) f.line("   5 CODE MANHOLE");
    std::string record = harness::coordinate_record(c.easting, c.northing, c.elevation);
    if (every(i, 61, 11)) {
        // A letter in the easting field: the record is skipped and the
        // station waits for the next coordinate record.
        std::string bad = record;
        bad[8] = 'O';
        f.line(bad);
    }
    f.line(record);
}

enum class Order { same, shuffled, reversed, blocks };

bool order_of(const char* text, Order* order) {
    const char* names[] = {"same", "shuffled", "reversed", "blocks"};
    for (int k = 0; k < 4; ++k) {
        if (std::strcmp(text, names[k]) == 0) {
            *order = static_cast<Order>(k);
            return true;
        }
    }
    return false;
}

// The order in which the second file lists stations 0 to n-1. The shuffles
// draw from their own generator, so every order holds the same stations.
std::vector<long> second_order(long n, Order order) {
    constexpr long block = 300;
    std::vector<long> at(static_cast<std::size_t>(n));
    std::iota(at.begin(), at.end(), 0L);
    std::mt19937_64 random(19830907);
    switch (order) {
    case Order::same: break;
    case Order::shuffled: std::shuffle(at.begin(), at.end(), random); break;
    case Order::reversed: std::reverse(at.begin(), at.end()); break;
    case Order::blocks:
        for (long start = 0; start < n; start += block) {
            std::shuffle(at.begin() + start, at.begin() + std::min(n, start + block), random);
        }
        break;
    }
    return at;
}

}  // namespace

int main(int argc, char** argv) {
    Order order = Order::same;
    if (argc < 4 || argc > 6 || (argc >= 5 && !order_of(argv[4], &order))) {
        std::fprintf(stderr, "usage: %s STATIONS FIRST.XYZ SECOND.XYZ [same|shuffled|reversed|blocks [MOVERS]]\n",
                     argv[0]);
        return 2;
    }
    long stations = std::strtol(argv[1], nullptr, 10);
    if (stations <= 0 || stations > 9999999) {
        std::fprintf(stderr, "STATIONS must be 1 to 9999999\n");
        return 2;
    }
    long movers = argc == 6 ? std::strtol(argv[5], nullptr, 10) : 0;
    if (movers < 0 || movers > stations / 5) {
        std::fprintf(stderr, "MOVERS must be 0 to STATIONS / 5\n");
        return 2;
    }
    // The movers draw from their own generator: the other values stay as without them.
    std::mt19937_64 moving(4711);
    std::uniform_real_distribution<double> move_size(0.05, 0.30), bearing(0.0, 6.283185307179586);
    CoordinateFile first(argv[2]);
    CoordinateFile second(argv[3]);
    if (!first.ok() || !second.ok()) {
        std::fprintf(stderr, "cannot create the output files\n");
        return 1;
    }

    std::mt19937_64 random(20240118);
    std::uniform_real_distribution<double> spread(0.0, 1.0);
    std::normal_distribution<double> resurvey(0.0, 0.004);

    first.line("   0 SITE SURVEY EPOCH 1");
    second.line("   0 SITE SURVEY EPOCH 2");
    // The second survey's coordinates of station i, written once its place
    // in the order is known.
    std::vector<Coordinates> resurveyed(static_cast<std::size_t>(stations));
    char name[24];
    for (long i = 0; i < stations; ++i) {
        std::snprintf(name, sizeof name, "P%07ld", i + 1);
        Coordinates a{512000.0 + 4000.0 * spread(random), 4203000.0 + 4000.0 * spread(random),
                      120.0 + 80.0 * spread(random)};
        Coordinates b{a.easting + resurvey(random), a.northing + resurvey(random),
                      a.elevation + resurvey(random)};
        if (every(i, 50, 1)) a.elevation = 0.0;    // elevation not measured
        if (every(i, 70, 2)) b.elevation = -1.0;
        if (every(i, 211, 3)) b.easting = 0.0;     // easting missing: elevation line
        if (movers > 0) {
            if (every(i, stations / movers, 4)) {
                // A mover whose easting is missing in SECOND moves north.
                double size = move_size(moving), towards = b.easting == 0.0 ? 0.0 : bearing(moving);
                if (b.easting != 0.0) b.easting += size * std::sin(towards);
                b.northing += size * std::cos(towards);
            }
        } else if (every(i, 1009, 4)) {
            b.northing += 0.75;  // a disturbed mark
        }
        write_station(first, i, name, a);
        resurveyed[static_cast<std::size_t>(i)] = b;
    }
    for (long i : second_order(stations, order)) {
        const Coordinates& b = resurveyed[static_cast<std::size_t>(i)];
        if (every(i, 100, 9)) continue;  // not found again in the second survey
        std::snprintf(name, sizeof name, "P%07ld", i + 1);
        write_station(second, i, name, b);
        if (every(i, 150, 8)) {
            std::snprintf(name, sizeof name, "N%07ld", i + 1);  // a new mark
            write_station(second, i, name, b);
        }
    }
    bool written = first.finish();
    written = second.finish() && written;
    if (!written) std::fprintf(stderr, "writing the output files failed\n");
    return written ? 0 : 1;
}
