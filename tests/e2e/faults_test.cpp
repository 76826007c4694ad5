// Faults from outside: a report file on a device that fills up, a
// coordinate file the program may only write, and coordinate files that are
// one huge line or binary garbage. The run must end as promised and keep
// every record it wrote before the failure.
#include "stadiff_e2e.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace e2e {
namespace {

constexpr uid_t nobody = 65534;

std::vector<Station> many_stations(int count, const char* north) {
    std::vector<Station> stations;
    for (int i = 0; i < count; ++i) stations.push_back({"P" + std::to_string(i), "1000.0000", north, "50.0000"});
    return stations;
}

std::vector<std::string> many_lines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(full_line("P" + std::to_string(i), "     1.0000", "      .0000", "      .0000"));
    return lines;
}

// The report goes to a 16 KiB file system of its own, mounted in a mount
// namespace of the run; what the program left in the file is copied out.
TEST(Faults, AFullDeviceKeepsTheBlocksWrittenBeforeIt) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    harness::TempDir dir;
    constexpr int count = 1000;
    dir.write("A.XYZ", coordinate_file(many_stations(count, "2001.0000")));
    dir.write("B.XYZ", coordinate_file(many_stations(count, "2000.0000")));
    ASSERT_EQ(::mkdir(dir.path("small").c_str(), 0755), 0);
    std::string script = "mount -t tmpfs -o size=16k tmpfs small || exit 99; '" STADIFF_BINARY
                         "'; rc=$?; cp small/R.TXT saved.TXT; exit $rc";
    harness::Invocation call;
    call.program = "/usr/bin/unshare";
    call.args = {"-m", "/bin/sh", "-c", script};
    call.cwd = dir.path();
    call.stdin_bytes = "A\nB\nsmall/R.TXT\n";
    harness::Result r = harness::run(call);
    if (r.exit_code == 99) GTEST_SKIP() << "no mount namespace here: " << r.err;

    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, failure_report("F6422", "WRITE(small/R.TXT)", "no space left on device"));
    std::string saved = dir.read("saved.TXT");
    std::string whole = report_file(name_field("A.XYZ"), name_field("B.XYZ"), many_lines(count));
    EXPECT_EQ(saved.size(), 16384u);
    EXPECT_EQ(saved, whole.substr(0, saved.size()));
    // The console showed every line whose report record went into the buffer.
    Screen screen(false);
    screen.banner().shows({Shown::first, Shown::second, Shown::report}).header(name_field("A.XYZ"), name_field("B.XYZ"));
    std::vector<std::string> lines = many_lines(count);
    bool matched = false;
    for (const std::string& line : lines) {
        if (r.out == screen.after_failure()) matched = true;
        screen.lines({line});
    }
    EXPECT_TRUE(matched) << "standard output is not a transcript cut after a line";
}

// A coordinate file that only the write-only attempt can open: each read
// fails on the platform without taking a byte, and the second failure at
// the same place ends the run instead of looping.
TEST(Faults, ACoordinateFileThatCannotBeReadEndsTheRun) {
    SKIP_UNDER_EMULATOR("runs as another user");
    harness::TempDir dir;
    ASSERT_TRUE(dir.give_to(nobody, nobody));
    write_sample_files(dir);
    ASSERT_EQ(::chmod(dir.path("A.XYZ").c_str(), 0222), 0);
    harness::Invocation call = invocation(file_mode, dir, "A\nB\nR.TXT\n");
    if (geteuid() == 0) {
        call.as_user = nobody;
        call.as_group = nobody;
    }
    harness::Result r = harness::run(call);
    EXPECT_EQ(r.err, failure_report("F6500", "READ(A.XYZ)", "read failed"));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(dir.read("R.TXT"), report_file(field_a, field_b, {})) << "the header reached the file";
}

TEST(Faults, AMissingFolderOnThePathAsksAgain) {
    harness::TempDir dir;
    write_sample_files(dir);
    harness::Result r = run_stadiff(file_mode, dir, "gone/A\nA\nB\ngone/R.TXT\nR.TXT\n");
    Screen screen(false);
    screen.banner()
        .shows({Shown::first, Shown::retry, Shown::first, Shown::second, Shown::report, Shown::report})
        .header(field_a, field_b)
        .lines({sample_line});
    expect_outcome(r, screen.after_stop(), "", 0);
    EXPECT_EQ(dir.read("R.TXT"), sample_report);
}

// Writes a large file in pieces. The test keeps no copy: the program's
// peak memory is measured from a fork of this process.
void write_large(const std::string& path, const std::string& head, std::size_t size, bool garbage) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(head.data(), 1, head.size(), f);
    std::mt19937_64 random(7);
    std::string piece(1 << 16, '7');
    for (std::size_t left = size; left > 0;) {
        if (garbage) {
            for (char& c : piece) c = static_cast<char>(random());
        }
        std::size_t n = std::min(left, piece.size());
        std::fwrite(piece.data(), 1, n, f);
        left -= n;
    }
    std::fclose(f);
}

// Coordinate files that are not coordinate files: the run ends normally,
// with the header alone, and reads them in bounded memory.
TEST(Faults, HugeLinesAndGarbageAreReadInBoundedMemory) {
    struct Case {
        const char* what;
        const char* head;
        std::size_t size;
        bool garbage;
    } cases[] = {
        {"one line of 100 MB without a line end", "   1 HUGE", 100u << 20, false},
        {"8 MB of binary garbage", "", 8u << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::TempDir dir;
        write_large(dir.path("A.XYZ"), c.head, c.size, c.garbage);
        write_large(dir.path("B.XYZ"), c.head, c.size, c.garbage);
        harness::Invocation call = invocation(file_mode, dir, "A\nB\nR.TXT\n");
        call.timeout_ms = 120000;
        harness::Result r = harness::run(call);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.read("R.TXT").substr(0, 6), " FILE ");
        EXPECT_LT(r.max_rss_kb, 64 * 1024) << "peak memory grows with the input";
    }
}

}  // namespace
}  // namespace e2e
