// End-to-end tests of running out of memory: at start-up (status 255 and
// its message), while the first file's stations are taken in (F6700), and
// at any other allocation of the run (F6700). The program's address space
// is limited just below what a whole run needs, the limit found by
// measuring so that the tests hold for any allocator; or one allocation is
// made to fail, and every one after it, by a preloaded operator new.
#include <unistd.h>

#include "e2e/stadiff_e2e.h"
#include "harness/sanitized.h"

namespace e2e {
namespace {

using harness::TempDir;

#define SKIP_WHEN_SANITIZED()                                                             \
    if (harness::sanitized) GTEST_SKIP() << "the sanitizer build cannot fail an allocation"; \
    SKIP_UNDER_EMULATOR("limits memory in Linux ways")

constexpr std::size_t page = 4096;

harness::Result run_limited(harness::Invocation call, std::size_t limit) {
    call.address_space_limit = limit;
    return harness::run(call);
}

// The smallest address space, to a page, in which the call gets what it
// needs; 0 when even `most` is too small. More memory never hurts a run, so
// a bisection finds the boundary.
template <typename Enough>
std::size_t smallest_limit(const harness::Invocation& call, Enough enough, std::size_t most) {
    if (!enough(run_limited(call, most))) return 0;
    std::size_t too_small = 0;  // in pages
    std::size_t fits = most / page;
    while (fits - too_small > 1) {
        const std::size_t mid = too_small + (fits - too_small) / 2;
        (enough(run_limited(call, mid * page)) ? fits : too_small) = mid;
    }
    return fits * page;
}

// Start-up keeps the command-line arguments, and when it cannot, the run
// ends at once with status 255 and its message, before the banner: in every
// address space from one page less than start-up needs down to the smallest
// in which the program is loaded at all. Without arguments the failing
// allocation is the first one of the process.
TEST(Memory, NoMemoryAtStartUpEndsWithStatus255) {
    SKIP_WHEN_SANITIZED();
    const auto started = [](const harness::Result& r) { return r.out.starts_with("COMPUTER PROGRAM"); };
    // The loader's own failure: exit status 127 and no word from the program.
    const auto loaded = [](const harness::Result& r) { return r.exit_code != 127; };
    for (int count : {0, 12}) {
        SCOPED_TRACE(std::to_string(count) + " arguments");
        TempDir dir;
        harness::Invocation call = invocation(file_mode, dir, "");
        for (int i = 0; i < count; ++i) call.args.push_back(std::string(100000, static_cast<char>('a' + i)));
        const std::size_t needed = smallest_limit(call, started, std::size_t{256} << 20);
        ASSERT_GT(needed, 0u) << "the program does not start even in 256 MB";
        const std::size_t least = smallest_limit(call, loaded, needed);
        ASSERT_GT(least, 0u);
        ASSERT_LT(least, needed);
        for (std::size_t limit : {needed - page, least + (needed - least) / 2 / page * page, least}) {
            SCOPED_TRACE(std::to_string((needed - limit) / page) + " pages less than start-up needs");
            expect_outcome(run_limited(call, limit), "", "stadiff: not enough memory to start\r\n", 255);
        }
    }
}

// A first file of 19000 stations fills the table's reserved room, and its
// name index grows on the way; one of 20000 needs a block of entries beyond
// that room as well. In an address space just too small for the whole run,
// the last of these fails and the run ends with F6700, never with the
// stations past it dropped; the header written before it stays in the
// report.
TEST(Memory, NoMemoryWhileTheStationTableGrowsEndsWithF6700) {
    SKIP_WHEN_SANITIZED();
    const struct {
        const char* what;
        int count;
        std::vector<int> second;  // the numbers of SECOND's stations
    } cases[] = {
        {"the name index grows", 19000, {0, 16384, 18999}},
        {"a block of entries past the reserved room", 20000, {0, 16384, 18999, 19000, 19999}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<Station> first, second;
        for (int i = 0; i < c.count; ++i) first.push_back({"N" + std::to_string(i), "1000.0", "2000.0", "100.0"});
        for (int i : c.second) second.push_back(first[i]);
        dir.write("A.XYZ", coordinate_file(first));
        dir.write("B.XYZ", coordinate_file(second));
        const harness::Invocation call = invocation(file_mode, dir, "A\nB\nR\n");
        const auto stopped = [](const harness::Result& r) { return r.exit_code == 0; };
        const std::size_t needed = smallest_limit(call, stopped, std::size_t{256} << 20);
        ASSERT_GT(needed, 0u) << "the run does not complete even in 256 MB";

        // Enough memory: every station of the second file is found.
        const std::string zero = "      .0000";
        std::vector<std::string> lines;
        for (const Station& s : second) lines.push_back(full_line(s.name, zero, zero, zero));
        Screen whole(false);
        whole.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines(lines);
        expect_outcome(run_limited(call, needed), whole.after_stop(), "", 0);
        EXPECT_EQ(dir.read("R"), report_file(field_a, field_b, lines));

        const harness::Result r = run_limited(call, needed - page);
        Screen cut(false);
        cut.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b);
        expect_outcome(r, cut.after_failure(), "\r\nrun-time error F6700\r\n- not enough memory\r\n", 1);
        EXPECT_EQ(dir.read("R"), report_file(field_a, field_b, {}));
    }
}

// Memory runs out in the dialogue, from the first allocation of a size
// range after the second coordinate file has opened. Each run ends with
// F6700 before the report file is opened; the coordinate files and an old
// report of the name are left as they were.
TEST(Memory, NoMemoryAnywhereInTheRunEndsWithF6700) {
    SKIP_WHEN_SANITIZED();
    const std::string long_name(250, 'X');
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string typed;  // after the two coordinate-file names
        std::size_t min;    // the smallest allocation that fails
        std::string report;
        void (*shown)(Screen&);
    } cases[] = {
        {"a report name longer than a short string", {}, std::string(60, 'R') + "\n", 40, std::string(60, 'R'),
         [](Screen&) {}},
        {"the blank-name prompt's text", {}, "\nR\n", 40, "R", [](Screen& s) { s.blank_name_line_end(); }},
        {"a long answer to the blank-name prompt", {}, "\n" + long_name + "\n", 200, long_name,
         [](Screen& s) { s.blank_name_prompt_ending_the_line(); }},
        {"a long argument as the blank name", {long_name}, "\n", 200, long_name, [](Screen&) {}},
    };
    const std::string first = coordinate_file({{"STA1", "5000.0", "3000.0", "100.0"}});
    const std::string second = coordinate_file({{"STA1", "5000.1", "3000.1", "100.1"}});
    const std::string old_report = "an old report\r\n";
    for (const Case& c : cases)
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            TempDir dir;
            dir.write("A.XYZ", first);
            dir.write("B.XYZ", second);
            dir.write(c.report, old_report);
            harness::Invocation call = invocation(mode, dir, "A\nB\n" + c.typed);
            call.program = "/usr/bin/env";
            call.args = {"LD_PRELOAD=" ALLOC_FAULT_SHIM, "ALLOC_FAULT_AFTER_OPEN=B.XYZ",
                         "ALLOC_FAULT_MIN=" + std::to_string(c.min), STADIFF_BINARY};
            call.args.insert(call.args.end(), c.args.begin(), c.args.end());
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report});
            c.shown(s);
            expect_outcome(harness::run(call), s.after_failure(), "\r\nrun-time error F6700\r\n- not enough memory\r\n",
                           1);
            EXPECT_EQ(dir.read("A.XYZ"), first);
            EXPECT_EQ(dir.read("B.XYZ"), second);
            EXPECT_EQ(dir.read(c.report), old_report);
            EXPECT_EQ(listing(dir).size(), 3u);
        }
}

}  // namespace
}  // namespace e2e
