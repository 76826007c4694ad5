// Writes a pair of coordinate files for the whole-run benchmark: the same
// site measured twice. Most stations are in both files with differences of a
// few millimetres; some values are missing, some records are faulty, some
// records are of types the reader skips, and a few stations are in one file
// only. The output is the same for the same arguments.
//
//   generate_stations STATIONS FIRST.XYZ SECOND.XYZ
#include <cstdio>
#include <cstdlib>
#include <random>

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

    // Closes the file; false when any write or the close failed.
    bool finish() {
        bool good = ok();
        good = std::fclose(file_) == 0 && good;
        file_ = nullptr;
        return good;
    }
    CoordinateFile(const CoordinateFile&) = delete;
    CoordinateFile& operator=(const CoordinateFile&) = delete;

    bool ok() const { return file_ != nullptr && !std::ferror(file_); }

    void line(const char* text) { std::fprintf(file_, "%s\r\n", text); }
    void station(const char* name) { std::fprintf(file_, "   1 %s\r\n", name); }
    void coordinates(const Coordinates& c) {
        std::fprintf(file_, "   2%14.4f%13.4f%11.4f\r\n", c.easting, c.northing, c.elevation);
    }

private:
    std::FILE* file_;
};

// What happens to station i in each file; the choices repeat with fixed
// periods so that every run of the same size has the same mix.
bool every(long i, long period, long phase = 0) { return i % period == phase; }

void write_station(CoordinateFile& f, long i, const char* name, const Coordinates& c) {
    if (every(i, 97, 5)) f.line("   X FAULTY TYPE");      // skipped in the station state
    f.station(name);
    if (every(i, 10, 3)) f.line("   3    1.5000   PRISM");  // other types before the coordinates
    if (every(i, 23, 7)) f.line("   5 CODE MANHOLE");
    if (every(i, 61, 11)) {
        // A letter in the easting field: the record is skipped and the
        // station waits for the next coordinate record.
        char bad[64];
        std::snprintf(bad, sizeof bad, "   2%14.4f%13.4f%11.4f", c.easting, c.northing, c.elevation);
        bad[8] = 'O';
        f.line(bad);
    }
    f.coordinates(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s STATIONS FIRST.XYZ SECOND.XYZ\n", argv[0]);
        return 2;
    }
    long stations = std::strtol(argv[1], nullptr, 10);
    if (stations <= 0 || stations > 9999999) {
        std::fprintf(stderr, "STATIONS must be 1 to 9999999\n");
        return 2;
    }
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
    char name[16];
    for (long i = 0; i < stations; ++i) {
        std::snprintf(name, sizeof name, "P%07ld", i + 1);
        Coordinates a{512000.0 + 4000.0 * spread(random), 4203000.0 + 4000.0 * spread(random),
                      120.0 + 80.0 * spread(random)};
        Coordinates b{a.easting + resurvey(random), a.northing + resurvey(random),
                      a.elevation + resurvey(random)};
        if (every(i, 50, 1)) a.elevation = 0.0;    // elevation not measured
        if (every(i, 70, 2)) b.elevation = -1.0;
        if (every(i, 211, 3)) b.easting = 0.0;     // easting missing: elevation line
        if (every(i, 1009, 4)) b.northing += 0.75;  // a disturbed mark

        write_station(first, i, name, a);
        if (every(i, 100, 9)) continue;  // not found again in the second survey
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
