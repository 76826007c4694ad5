// Benchmarks of the record layer's hot path: coordinate-file records read
// per second under both coordinate layouts, F11.4 fields written per second
// to a report file (by the walk and by the compiled statement, and
// to the report and a device as the program shows its lines), and the two
// real conversions on their own. The files
// live in a scratch directory under /tmp that is removed at the end.
#include "comparison/layouts.h"
#include "comparison/stations.h"
#include "records/connection.h"
#include "records/convert_real.h"
#include "records/edit_real.h"
#include "records/input.h"
#include "records/output.h"
#include "records/program.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using records::Item;
using records::Layout;
using records::Status;

using comparison::station_line;

constexpr Layout one_field_line = records::program_layout("(1X,F11.4)");

constexpr int records_per_file = 20000;
constexpr int lines_per_report = 100000;  // the report is started again after these
constexpr std::size_t sample_count = 1024;

std::filesystem::path scratch;
std::string station_file;
std::string coordinate_file;
std::string report_file;

// Realistic values: coordinates of a site and re-survey differences.
struct Samples {
    std::array<double, sample_count> easting, northing, elevation, difference;
    std::array<std::string, sample_count> easting_text;
};

const Samples& samples() {
    static const Samples s = [] {
        Samples t;
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::normal_distribution<double> resurvey(0.0, 0.004);
        char text[32];
        for (std::size_t i = 0; i < sample_count; ++i) {
            t.easting[i] = 512000.0 + 4000.0 * unit(random);
            t.northing[i] = 4203000.0 + 4000.0 * unit(random);
            t.elevation[i] = 120.0 + 80.0 * unit(random);
            t.difference[i] = i % 64 == 0 ? -999999999.99 : resurvey(random);
            std::snprintf(text, sizeof text, "%.4f", t.easting[i]);
            t.easting_text[i] = text;
        }
        return t;
    }();
    return s;
}

bool write_file(const std::string& path, bool stations) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const Samples& s = samples();
    for (int i = 0; i < records_per_file; ++i) {
        std::size_t k = static_cast<std::size_t>(i) % sample_count;
        if (stations) {
            std::fprintf(f, "   1 P%07d\r\n", i + 1);
        } else {
            std::fprintf(f, "   2%14.4f%13.4f%11.4f\r\n", s.easting[k], s.northing[k], s.elevation[k]);
        }
    }
    return std::fclose(f) == 0;
}

// Reads records of the file on unit 1 one per iteration, starting the file
// again at its end.
template <typename ReadOne>
void read_records(benchmark::State& state, const std::string& path, ReadOne read_one) {
    if (records::open_unit(1, path, "OLD", true) != 0) {
        state.SkipWithError("cannot open the coordinate file");
        return;
    }
    std::int64_t count = 0;
    for (auto _ : state) {
        Status s = read_one();
        if (s == records::end_of_file_status) {
            records::close_unit(1);
            s = records::open_unit(1, path, "OLD", true);
            if (s == 0) s = read_one();
        }
        if (s != 0) {
            state.SkipWithError("a coordinate read failed");
            break;
        }
        ++count;
    }
    records::close_unit(1);
    state.SetItemsProcessed(count);
}

void BM_ReadStationRecord(benchmark::State& state) {
    std::int32_t type = 0;
    char name[8];
    read_records(state, station_file, [&] {
        Status s = comparison::read_station_record(1, &type, name);
        benchmark::DoNotOptimize(name);
        return s;
    });
}
BENCHMARK(BM_ReadStationRecord);

void BM_ReadCoordinateRecord(benchmark::State& state) {
    std::int32_t type = 0;
    comparison::Station station;
    read_records(state, coordinate_file, [&] {
        Status s = comparison::read_coordinate_record(1, &type, &station);
        benchmark::DoNotOptimize(station);
        return s;
    });
}
BENCHMARK(BM_ReadCoordinateRecord);

// The same records by the general read, which walks the layout: the read
// of a record that crosses the block's end, and of every console line.
void BM_ReadCoordinateRecordByTheWalk(benchmark::State& state) {
    std::int32_t type = 0;
    comparison::Station station;
    read_records(state, coordinate_file, [&] {
        Status s = records::read_items(1, comparison::coordinate_record, true, true, type, station.easting,
                                       station.northing, station.elevation);
        benchmark::DoNotOptimize(station);
        return s;
    });
}
BENCHMARK(BM_ReadCoordinateRecordByTheWalk);

// Writes one line per iteration to the report file on unit 3; items
// processed are F11.4 fields.
template <typename WriteOne>
void write_lines(benchmark::State& state, int fields_per_line, WriteOne write_one) {
    if (records::open_unit(3, report_file, "UNKNOWN", true) != 0) {
        state.SkipWithError("cannot open the report file");
        return;
    }
    std::int64_t lines = 0;
    for (auto _ : state) {
        write_one(static_cast<std::size_t>(lines) % sample_count);
        if (++lines % lines_per_report == 0) {
            // Keeps the file small: the first write after the open cuts it.
            records::close_unit(3);
            records::open_unit(3, report_file, "UNKNOWN", true);
        }
    }
    records::close_unit(3);
    state.SetItemsProcessed(lines * fields_per_line);
}

void BM_WriteOneFieldLine(benchmark::State& state) {
    const Samples& s = samples();
    write_lines(state, 1, [&](std::size_t k) {
        records::write_items(3, one_field_line, {Item(s.difference[k])});
    });
}
BENCHMARK(BM_WriteOneFieldLine);

void BM_WriteStationLine(benchmark::State& state) {
    const Samples& s = samples();
    std::string_view name = "P0001234";
    write_lines(state, 3, [&](std::size_t k) {
        std::size_t j = (k + 1) % sample_count, m = (k + 2) % sample_count;
        records::write_items(3, station_line,
                             {Item(name), Item(s.difference[k]), Item(s.difference[j]),
                              Item(s.difference[m])});
    });
}
BENCHMARK(BM_WriteStationLine);

// The same line by the compiled statement that runs its record plan.
void BM_WritePlannedStationLine(benchmark::State& state) {
    const Samples& s = samples();
    std::string_view name = "P0001234";
    write_lines(state, 3, [&](std::size_t k) {
        std::size_t j = (k + 1) % sample_count, m = (k + 2) % sample_count;
        records::write_items<station_line>(3, name, s.difference[k], s.difference[j], s.difference[m]);
    });
}
BENCHMARK(BM_WritePlannedStationLine);

// The station line edited once and written to the report and then, as on
// the console, to the null device (one write per line behind its line
// control), as the program writes each difference line.
void BM_ReportAndShowStationLine(benchmark::State& state) {
    const Samples& s = samples();
    std::string_view name = "P0001234";
    if (records::open_unit(4, "NUL", "UNKNOWN", true) != 0) {
        state.SkipWithError("cannot open the null device");
        return;
    }
    write_lines(state, 3, [&](std::size_t k) {
        std::size_t j = (k + 1) % sample_count, m = (k + 2) % sample_count;
        records::write_items_to_both<station_line>(3, 4, name, s.difference[k], s.difference[j],
                                                   s.difference[m]);
    });
    records::close_unit(4);
}
BENCHMARK(BM_ReportAndShowStationLine);

void BM_EditReal(benchmark::State& state) {
    const Samples& s = samples();
    char field[11];
    std::size_t k = 0;
    for (auto _ : state) {
        records::edit_real(s.difference[k], 11, 4, field);
        benchmark::DoNotOptimize(field);
        benchmark::ClobberMemory();
        k = (k + 1) % sample_count;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditReal);

// The same field with its width and decimals fixed when compiled.
void BM_EditRealConstant(benchmark::State& state) {
    const Samples& s = samples();
    char field[11];
    std::size_t k = 0;
    for (auto _ : state) {
        records::edit_real<11, 4>(s.difference[k], field);
        benchmark::DoNotOptimize(field);
        benchmark::ClobberMemory();
        k = (k + 1) % sample_count;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditRealConstant);

void BM_ConvertReal(benchmark::State& state) {
    const Samples& s = samples();
    double value = 0.0;
    std::size_t k = 0;
    for (auto _ : state) {
        records::Conversion outcome = records::convert_real(s.easting_text[k], 4, &value);
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(value);
        k = (k + 1) % sample_count;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertReal);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    char pattern[] = "/tmp/stadiff_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    scratch = pattern;
    station_file = (scratch / "STATIONS.XYZ").string();
    coordinate_file = (scratch / "COORDS.XYZ").string();
    report_file = (scratch / "REPORT.TXT").string();
    int status = 1;
    if (write_file(station_file, true) && write_file(coordinate_file, false)) {
        records::set_up_record_layer();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        status = 0;
    } else {
        std::perror("writing the benchmark files");
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return status;
}
