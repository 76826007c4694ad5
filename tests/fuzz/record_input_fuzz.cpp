// Fuzzes record input with arbitrary bytes as a coordinate file. The first
// bytes choose a sequence of reads under both coordinate layouts and two
// layouts of other shapes, and steps back; then the station reader goes
// through the whole file. Every read is made twice, on two units connected
// to copies of the file: as the program makes it (the compiled read_items,
// which runs the layout's record plan when it can) and by the general read
// (read_items with the layout as an argument). Both must give the same
// status, fill the items alike and leave their units in the same state.
// After every operation the unit must also stand where the record layer
// promises: a read takes bytes or sets the end-of-file mark, the position
// never passes the end of the input stream, and a step back lands on the
// start of a record.
#include "comparison/layouts.h"
#include "comparison/stations.h"
#include "records/connection.h"
#include "records/input.h"
#include "records/program.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <unistd.h>

namespace {

// Fields narrower and wider than their character items, an I1 and a real
// field after text, a real field wider than 16 columns, one column wide.
constexpr records::Layout text_first = records::program_layout("(2X,A4,F6.2,1X,I1,A,F3.0)");
constexpr records::Layout wide_real = records::program_layout("(A2,1X,F17.3,2X,I1,F1.0)");

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The items of every layout, set to the same marks before each pair of
// reads, so that an item one read fills and the other leaves shows.
struct Items {
    std::int32_t type;
    double a, b, c;
    char name[8];
    char other[3];
};

template <const records::Layout& layout, bool planned>
records::Status read_under(std::int32_t unit, Items& t) {
    auto read = [&](auto&&... items) {
        if constexpr (planned) return records::read_items<layout>(unit, true, true, items...);
        else return records::read_items(unit, layout, true, true, items...);
    };
    std::span<char> name(t.name), other(t.other);
    if constexpr (&layout == &comparison::station_record) return read(t.type, std::span<char, 8>(t.name));
    else if constexpr (&layout == &comparison::coordinate_record) return read(t.type, t.a, t.b, t.c);
    else if constexpr (&layout == &text_first) return read(name.first(6), t.a, t.type, other, t.b);
    else return read(other.first(1), t.a, t.type, t.b);
}

template <const records::Layout& layout>
records::Status read_both(std::uint8_t mark) {
    Items fast, general;
    std::memset(&fast, mark, sizeof fast);
    std::memset(&general, mark, sizeof general);
    records::Status s = read_under<layout, true>(1, fast);
    records::Statement fast_statement = records::current_statement();
    records::Status g = read_under<layout, false>(2, general);
    records::Statement general_statement = records::current_statement();
    const records::Connection& one = *records::find_unit(1);
    const records::Connection& two = *records::find_unit(2);
    check(s == g, "the two reads differ in status");
    check(std::memcmp(&fast, &general, sizeof fast) == 0, "the two reads differ in the items");
    check(one.position == two.position && one.end_mark == two.end_mark && one.block_start == two.block_start &&
              one.block_len == two.block_len,
          "the two reads leave their units differently");
    check(fast_statement.kind == general_statement.kind && fast_statement.connection_name == one.name &&
              general_statement.connection_name == two.name &&
              fast_statement.error_branch == general_statement.error_branch &&
              fast_statement.end_branch == general_statement.end_branch,
          "the two reads leave different statements");
    return s;
}

// Choices 0 to 3 of five: the layout; the whole byte: the items' marks.
records::Status read_record(std::uint8_t choice) {
    switch (choice % 5) {
    case 0: return read_both<comparison::station_record>(choice);
    case 1: return read_both<comparison::coordinate_record>(choice);
    case 2: return read_both<text_first>(choice);
    }
    return read_both<wide_real>(choice);
}

const std::string& file_name(int copy) {
    static const std::string names[] = {
        "/tmp/stadiff-fuzz-input-" + std::to_string(getpid()) + ".XYZ",
        "/tmp/stadiff-fuzz-input-" + std::to_string(getpid()) + "-copy.XYZ"};
    return names[copy];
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
    for (int copy = 0; copy < 2; ++copy) {
        FILE* f = std::fopen(file_name(copy).c_str(), "wb");
        check(f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0,
              "cannot write the input file");
    }
    std::uint64_t stream_end = bytes.size() + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
    auto record_start = [&](std::uint64_t p) { return p == 0 || p > bytes.size() || bytes[p - 1] == '\n'; };

    records::set_up_record_layer();
    const std::string& name = file_name(0);
    if (records::open_unit(1, name, "OLD", true) != 0) std::abort();
    if (records::open_unit(2, file_name(1), "OLD", true) != 0) std::abort();
    records::Connection& unit = *records::find_unit(1);
    const records::Connection& copy = *records::find_unit(2);

    for (std::size_t i = 0; i < script; ++i) {
        std::uint64_t before = unit.position;
        bool marked = unit.end_mark;
        if (data[i] % 5 == 4) {
            check(records::step_back(1) == 0 && records::step_back(2) == 0, "step back failed");
            check(copy.position == unit.position && copy.end_mark == unit.end_mark, "the steps back differ");
            if (marked) {
                check(!unit.end_mark && unit.position == before, "step back after the end moved");
            } else {
                check(unit.position <= before && record_start(unit.position), "step back off a record start");
            }
            continue;
        }
        records::Status s = read_record(data[i]);
        check(s == 0 || s == -1 || s == 6101 || s == 6102 || s == 6103, "unexpected status");
        if (s == -1) {
            check(unit.end_mark, "end of file without the mark");
        } else {
            check(unit.position > before, "a read took nothing");
            check(record_start(unit.position), "a read did not end at a record end");
        }
        check(unit.position <= stream_end, "position past the end");
    }
    records::close_unit(2);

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
    std::remove(file_name(1).c_str());
    return 0;
}
