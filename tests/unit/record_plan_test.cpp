// The record plan, which the layout walk makes when the program is compiled
// for a layout of the program's own and a number of items, and the
// compiled write statement that runs it. That statement must give the
// bytes, the writes and the failures of the statement that walks the
// layout, whatever the items and whatever came before.
#include "records/output.h"
#include "records/input.h"

#include "comparison/layouts.h"
#include "planned_lines.h"
#include "records/connection.h"
#include "records/program.h"
#include "scratch.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace planned_lines;
using comparison::elevation_line;
using comparison::report_header;
using comparison::station_line;
using records::record_plan;
using records::RecordPlan;
using records::planned_read::readable;
using records::planned_write::writable;
using Name = std::span<char, 8>;

std::string_view text_of(const RecordPlan& r) { return {r.text, static_cast<std::size_t>(r.length)}; }

// The step of item i's field.
constexpr const records::PlanStep& field_of(const RecordPlan& plan, int i) {
    return plan.steps[plan.field_step[i]];
}

TEST(RecordPlan, ColumnsAsTheLayoutWalkPlacesThem) {
    constexpr RecordPlan full = record_plan(station_line, 4);
    static_assert(writable(full) && full.length == 45 && full.items == 4);
    static_assert(field_of(full, 0).at == 1 && field_of(full, 1).at == 10 && field_of(full, 2).at == 22 &&
                  field_of(full, 3).at == 34);
    static_assert(field_of(full, 0).field.kind == records::FieldKind::text &&
                  field_of(full, 0).field.width == 8);
    static_assert(field_of(full, 3).field.kind == records::FieldKind::real &&
                  field_of(full, 3).field.decimals == 4);
    constexpr RecordPlan horizontal = record_plan(station_line, 3);
    static_assert(writable(horizontal) && horizontal.length == 33,
                  "the advance before the last field is dropped");
    constexpr RecordPlan elevation = record_plan(elevation_line, 2);
    static_assert(writable(elevation) && elevation.length == 45 && field_of(elevation, 1).at == 34);
    constexpr RecordPlan odd = record_plan(odd_line, 4);
    static_assert(writable(odd) && odd.length == 41);
    EXPECT_EQ(text_of(odd), "'" + std::string(13, ' ') + "+" + std::string(26, ' '));
    EXPECT_EQ(field_of(odd, 2).at, 15) << "behind the literal + in column 15";
    EXPECT_EQ(text_of(record_plan(prompt, 0)), " INPUT OUTPUT FILE NAME");
    EXPECT_EQ(text_of(full), std::string(45, ' '));
}

// The same plan serves the reads: the coordinate file's records as steps,
// in order, with their columns, widths and decimals.
TEST(RecordPlan, TheReadsStepsInTheOrderOfTheRecord) {
    constexpr RecordPlan station = record_plan(comparison::station_record, 2);
    static_assert(station.one_record && station.step_count == 4 && station.items == 2);
    static_assert(station.steps[0].kind == records::ElementKind::advance && station.steps[0].count == 3 &&
                  station.steps[0].item == 0);
    static_assert(station.steps[1].field.kind == records::FieldKind::integer && station.steps[1].at == 3);
    static_assert(station.steps[2].count == 1 && station.steps[2].at == 4 && station.steps[2].item == 1);
    static_assert(station.steps[3].field.kind == records::FieldKind::text &&
                  station.steps[3].field.width == 0 && station.steps[3].at == 5 && !station.known_columns);
    constexpr RecordPlan coordinates = record_plan(comparison::coordinate_record, 4);
    static_assert(coordinates.step_count == 5 && field_of(coordinates, 1).at == 4 &&
                  field_of(coordinates, 2).at == 18 && field_of(coordinates, 3).at == 31 &&
                  field_of(coordinates, 3).field.width == 11);
    // Built to send every statement down the general walk, no plan is read.
    static_assert(readable<std::int32_t&, Name>(station) == records::compiled_statements);
    static_assert(readable<std::int32_t&, double&, double&, double&>(coordinates) == records::compiled_statements);
    SUCCEED();
}

TEST(RecordPlan, NoneWhereTheItemsMakeAnythingButOneRecordOfKnownColumns) {
    static_assert(!writable(record_plan(report_header, 2)));        // five records, A without a width
    static_assert(!writable(record_plan(comparison::station_record, 2)));  // an integer field
    static_assert(!writable(record_plan(station_line, 5)));         // the fifth item begins a record
    static_assert(!writable(record_plan(program_layout("(1X,A8,/,F11.4)"), 1)));  // the finish ends two
    static_assert(!writable(record_plan(program_layout("(' LINE ONE',/,' LINE TWO',/)"), 0)));
    static_assert(!writable(record_plan(program_layout("(F100.4,F100.4)"), 2)));  // too long
    static_assert(writable(record_plan(long_line, 8)) && record_plan(long_line, 8).length == 85);
    static_assert(writable(record_plan(program_layout("(F1.0,F1.0,F1.0,F1.0,F1.0,F1.0,F1.0,F1.0,F1.0)"), 9)));
    // A read takes advances and fields of one record only, each item of its
    // field's kind, and only one-column integer fields.
    static_assert(!readable<std::int32_t&, Name>(record_plan(program_layout("(3X,I2,1X,A)"), 2)));
    static_assert(!readable<std::int32_t&, Name>(record_plan(program_layout("(' ',I1,1X,A)"), 2)));
    static_assert(!readable<std::int32_t&, Name>(record_plan(program_layout("(3X,I1,/,A)"), 2)));
    static_assert(!readable<double&, Name>(record_plan(comparison::station_record, 2)));
    static_assert(!readable<std::int32_t&, Name, double&>(record_plan(comparison::station_record, 3)));
    static_assert(!readable<>(record_plan(comparison::station_record, 0)));
    static_assert(!readable<std::int32_t&, double&>(record_plan(comparison::coordinate_record, 2)),
                  "fields left without an item");
    SUCCEED();
}

// ---- the statement, against the walk ------------------------------------------

// Values that a field shows in every way: zero of both signs, the worked
// values, ties and their neighbours, too wide and too small, infinity and
// not-a-number; then random bit patterns and random short decimals, so that
// a value comes again in the same field, in another field and in another
// layout.
std::vector<double> value_pool(std::mt19937_64& random) {
    std::vector<double> pool = {0.0, -0.0, 0.5, -0.5, 12.3456, -1.5, 100.25, 0.00004, -0.00003, 0.00005,
                                -0.00007, 0.00035, 9.99996, 999999.9999, -99999.9999, -123456.7,
                                -999999999.99, 12.34565, std::nextafter(12.34565, 20.0), 0.125, -0.125,
                                999999.99996, 1e15, -1e14, 1e300, DBL_TRUE_MIN, -DBL_MIN,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 40; ++i) pool.push_back(std::bit_cast<double>(random()));
    std::uniform_int_distribution<long> digits(-99999999, 99999999);
    for (int i = 0; i < 40; ++i) pool.push_back(static_cast<double>(digits(random)) / 10000.0);
    return pool;
}

std::vector<Line> random_lines(std::uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    const std::vector<double> pool = value_pool(random);
    const std::string names[] = {"STA1    ", "P0001234", "AB", "LONGNAME1234", "0DOUBLE ", "1PAGE   ",
                                 "+OVER   ", "XOTHER  ", ""};
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i) {
        Line l{static_cast<int>(random() % line_kinds), names[random() % std::size(names)], {}};
        for (double& v : l.values) v = pool[random() % pool.size()];
        lines.push_back(l);
    }
    return lines;
}

// What a run shows: every write to standard output, one message each, and
// after every statement the bytes that the report file holds and that its
// buffer holds; at the end the file.
struct Trace {
    std::vector<std::string> console;
    std::vector<std::pair<std::uintmax_t, std::size_t>> report;
    std::string file;
    bool operator==(const Trace&) const = default;
};

// Standard output is a socket of packets, so that each write arrives as
// one message.
class PlannedWrite : public testing_support::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
        saved_ = dup(1);
        dup2(pair[1], 1);
        ::close(pair[1]);
        reader_ = pair[0];
    }
    void TearDown() override {
        dup2(saved_, 1);
        ::close(saved_);
        ::close(reader_);
        Scratch::TearDown();
    }

    void take_console(Trace& t) {
        char message[4096];
        for (;;) {
            ssize_t n = recv(reader_, message, sizeof message, MSG_DONTWAIT);
            if (n < 0) return;
            t.console.emplace_back(message, static_cast<std::size_t>(n));
        }
    }

    // The lines to unit 3 and then to the console, each by one statement,
    // or both by one call (whose trace holds one entry per line).
    Trace run(const std::vector<Line>& lines, By by, const std::string& report) {
        records::set_up_record_layer();
        Trace t;
        EXPECT_EQ(records::open_unit(3, report, "UNKNOWN", true), 0);
        for (const Line& l : lines) {
            for (std::int32_t unit : {3, records::console_unit}) {
                write_line(unit, l, by);
                take_console(t);
                t.report.emplace_back(std::filesystem::file_size(report), records::find_unit(3)->out_len);
                if (by == By::plan_to_both) break;
            }
        }
        records::close_unit(3);
        take_console(t);
        t.file = read(report);
        return t;
    }

    int saved_ = -1;
    int reader_ = -1;
};

TEST_F(PlannedWrite, SameBytesAndWritesAsTheWalk) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::vector<Line> lines = random_lines(seed, 2500);
        const Trace walked = run(lines, By::walk, "WALKED.TXT");
        ASSERT_GT(walked.file.size(), 100000u);
        for (By by : {By::plan, By::plan_to_both}) {
            SCOPED_TRACE(by == By::plan ? "by the plan" : "by the plan, to both units");
            const Trace planned = run(lines, by, "PLANNED.TXT");
            EXPECT_EQ(walked.console.size(), planned.console.size());
            for (std::size_t i = 0; i < std::min(walked.console.size(), planned.console.size()); ++i) {
                ASSERT_EQ(walked.console[i], planned.console[i]) << "console write " << i;
            }
            // One call to both units stands for two statements of the walk.
            const std::size_t per_entry = by == By::plan_to_both ? 2 : 1;
            ASSERT_EQ(walked.report.size(), planned.report.size() * per_entry);
            for (std::size_t i = 0; i < planned.report.size(); ++i) {
                ASSERT_EQ(walked.report[(i + 1) * per_entry - 1], planned.report[i]) << "after entry " << i;
            }
            EXPECT_TRUE(walked.file == planned.file);
        }
    }
}

// A value shows only in its own field, edited afresh for every line: never
// as the value's neighbour, the other zero, or the value of another field
// or of the line before.
TEST_F(PlannedWrite, AFieldIsEditedAgainForAnyOtherValue) {
    const double x = 12.34565, above = std::nextafter(x, 20.0);
    std::vector<Line> lines;
    for (const auto& [n, e, z] : std::vector<std::tuple<double, double, double>>{
             {x, x, x}, {x, above, x}, {above, x, above}, {0.0, -0.0, 0.0}, {-0.0, 0.0, -0.0},
             {0.00035, 0.00035, -0.00035}, {-0.00035, 0.00035, 0.00035}}) {
        lines.push_back({0, "STA1    ", {n, e, z}});
        lines.push_back({1, "STA1    ", {e, n}});
        lines.push_back({2, "STA1    ", {z}});
    }
    const Trace planned = run(lines, By::plan, "PLANNED.TXT");
    EXPECT_TRUE(planned == run(lines, By::walk, "WALKED.TXT"));
    EXPECT_EQ(planned.file.substr(0, 47 + 35 + 47 + 47),
              " STA1         12.3456     12.3456     12.3456\r\n"
              " STA1         12.3456     12.3456\r\n"
              " STA1                                 12.3456\r\n"
              " STA1         12.3456     12.3457     12.3456\r\n");
}

// ---- failures ----------------------------------------------------------------

// How a run ended: its status, standard output and standard error.
struct Ending {
    int status = -1;
    std::string out, err;
    bool operator==(const Ending&) const = default;
};

class PlannedWriteFailure : public testing_support::Scratch {
protected:
    static Ending ending_of(const std::function<void()>& body) {
        pid_t child = fork();
        if (child == 0) {
            int out = ::open("out.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = ::open("err.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::signal(SIGPIPE, SIG_IGN);
            body();
            _exit(99);
        }
        int status = 0;
        waitpid(child, &status, 0);
        Ending e;
        e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        e.out = read("out.bin");
        e.err = read("err.bin");
        return e;
    }
};

// Each case runs once with the walk and once by the plan; the two must end
// alike, report and all.
TEST_F(PlannedWriteFailure, EndsTheRunAsTheWalkDoes) {
    auto lines = [](bool planned, std::int32_t unit, int count) {
        const Line line{0, "STA1    ", {0.5, -1.5, 1e300}};
        for (int i = 0; i < count; ++i) write_line(unit, line, planned ? By::plan : By::walk);
    };
    struct Case {
        const char* what;
        std::function<void(bool)> body;
        const char* report;
    } cases[] = {
        {"a unit not connected",
         [&](bool planned) {
             records::set_up_record_layer();
             lines(planned, 7, 1);
         },
         "\r\nrun-time error F6412: WRITE(?)\r\n- invalid file name or request\r\n"},
        {"a full report file, at its first full block",
         [&](bool planned) {
             records::set_up_record_layer();
             records::open_unit(3, "/dev/full", "OLD", true);
             lines(planned, 3, 30);
         },
         "\r\nrun-time error F6422: WRITE(/dev/full)\r\n- no space left on device\r\n"},
        {"a full console",
         [&](bool planned) {
             int full = ::open("/dev/full", O_WRONLY);
             dup2(full, 1);
             records::set_up_record_layer();
             lines(planned, records::console_unit, 2);
         },
         "\r\nrun-time error F6422: WRITE(CON)\r\n- no space left on device\r\n"},
        {"a console nobody reads, which is no failure",
         [&](bool planned) {
             int pipe_ends[2];
             if (pipe(pipe_ends) != 0) _exit(98);
             ::close(pipe_ends[0]);
             dup2(pipe_ends[1], 1);
             records::set_up_record_layer();
             lines(planned, records::console_unit, 3);
             records::stop_run();
         },
         ""},
        {"a file that may only be read",
         [&](bool planned) {
             if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(97);
             records::set_up_record_layer();
             if (records::open_unit(3, "RO.TXT", "UNKNOWN", true) != 0) _exit(96);
             lines(planned, 3, 1);
         },
         "\r\nrun-time error F6421: WRITE(RO.TXT)\r\n- write refused: no write access\r\n"},
    };
    write("RO.TXT", "");
    ASSERT_EQ(chmod("RO.TXT", 0444), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ending walked = ending_of([&] { c.body(false); });
        const Ending planned = ending_of([&] { c.body(true); });
        EXPECT_EQ(walked.err, c.report);
        EXPECT_EQ(walked.status, *c.report ? 1 : 0);
        EXPECT_TRUE(walked == planned) << "status " << planned.status << ", standard error [" << planned.err << "]";
    }
}

}  // namespace
