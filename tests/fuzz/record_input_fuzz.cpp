// Fuzzes record input with arbitrary bytes as a coordinate file. The first
// bytes choose a sequence of reads under both coordinate layouts and steps
// back; then the station reader goes through the whole file. After every
// operation the unit must stand where the record layer promises: a read
// takes bytes or sets the end-of-file mark, the position never passes the
// end of the input stream, and a step back lands on the start of a record.
#include "comparison/stations.h"
#include "records/connection.h"
#include "records/input.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

records::Status read_record(bool coordinates) {
    std::int32_t type = 0;
    if (coordinates) {
        comparison::Station station;
        return comparison::read_coordinate_record(1, &type, &station);
    }
    char name[comparison::name_length];
    return comparison::read_station_record(1, &type, name);
}

const std::string& file_name() {
    static const std::string name = "/tmp/stadiff-fuzz-input-" + std::to_string(getpid()) + ".XYZ";
    return name;
}

}  // namespace

// Conversions run under the program's floating-point traps.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t script = size < 16 ? size : 16;
    std::string bytes(reinterpret_cast<const char*>(data) + script, size - script);
    FILE* f = std::fopen(file_name().c_str(), "wb");
    check(f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0,
          "cannot write the input file");
    std::uint64_t stream_end = bytes.size() + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
    auto record_start = [&](std::uint64_t p) { return p == 0 || p > bytes.size() || bytes[p - 1] == '\n'; };

    records::set_up_record_layer();
    const std::string& name = file_name();
    if (records::open_unit(1, name, "OLD", true) != 0) std::abort();
    records::Connection& unit = *records::find_unit(1);

    for (std::size_t i = 0; i < script; ++i) {
        std::uint64_t before = unit.position;
        bool marked = unit.end_mark;
        if (data[i] % 3 == 2) {
            check(records::step_back(1) == 0, "step back failed");
            if (marked) {
                check(!unit.end_mark && unit.position == before, "step back after the end moved");
            } else {
                check(unit.position <= before && record_start(unit.position), "step back off a record start");
            }
            continue;
        }
        records::Status s = read_record(data[i] % 3 == 1);
        check(s == 0 || s == -1 || s == 6101 || s == 6102 || s == 6103, "unexpected status");
        if (s == -1) {
            check(unit.end_mark, "end of file without the mark");
        } else {
            check(unit.position > before, "a read took nothing");
            check(record_start(unit.position), "a read did not end at a record end");
        }
        check(unit.position <= stream_end, "position past the end");
    }

    // The station reader reaches the end of any file.
    records::close_unit(1);
    if (records::open_unit(1, name, "OLD", true) != 0) std::abort();
    comparison::StationReader reader(1);
    comparison::Station station;
    while (reader.next(&station)) {
        for (double value : {station.easting, station.northing, station.elevation}) {
            check(value > 0 || value == comparison::missing_value, "missing-value rule");
        }
    }
    check(records::find_unit(1)->end_mark, "the reader stopped before the end");
    records::close_unit(1);
    std::remove(name.c_str());
    return 0;
}
