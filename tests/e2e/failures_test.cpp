// End-to-end tests of the ways a run ends early: the exact failure reports on
// standard error with exit status 1 (end of input at a prompt, a console line
// too long, a report that may not be written, a full device, an unreadable
// coordinate file), writes into a closed pipe that go unnoticed, and Ctrl-C,
// which ends the process at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/stadiff_e2e.h"

namespace e2e {
namespace {

using harness::TempDir;

class Failures : public ::testing::Test {
protected:
    void SetUp() override { write_sample_files(dir); }
    std::vector<std::string> coordinate_files_only() const { return {"A.XYZ", "B.XYZ"}; }
    TempDir dir;
};

struct EndOfInputCase {
    const char* label;
    std::string typed;
    std::vector<Shown> shown;
    bool redirected_only = false;
};

TEST_F(Failures, EndOfInputAtEachPrompt) {
    using enum Shown;
    const EndOfInputCase cases[] = {
        {"no input at all", "", {first}},
        {"after a retry", "X\n", {first, retry, first}},
        {"at the second prompt", "A\n", {first, second}},
        {"at the report prompt", "A\nB\n", {first, second, report}},
        {"Ctrl-Z CR LF at the report prompt", "A\nB\n\x1a\r\n", {first, second, report}},
        {"Ctrl-Z at the end of a typed name", "A\nB\nR\x1a\r\n", {first, second, report}},
        {"Ctrl-Z LF", "A\nB\n\x1a\n", {first, second, report}, true},
        {"Ctrl-Z as the last byte of the input", "A\nB\n\x1a", {first, second, report}, true},
        {"Ctrl-Z line before a line that is never read", "A\n\x1a\nB\nR\n", {first, second}, true},
        // The name's 72 characters are read; the end of its record meets the Ctrl-Z.
        {"Ctrl-Z right after a name of 72 characters", "A\nB\n" + std::string(72, 'R') + "\x1a\r\n",
         {first, second, report}},
        // A redirected input arrives 132 bytes at a time: the line end after
        // the Ctrl-Z comes with the next delivery.
        {"Ctrl-Z CR at bytes 131 and 132 of the input, LF after them",
         "A\nB\n" + std::string(126, 'R') + "\x1a\r\nR\n", {first, second, report}, true},
        {"Ctrl-Z at byte 132 of the input, LF after it", "A\nB\n" + std::string(127, 'R') + "\x1a\nR\n",
         {first, second, report}, true},
    };
    for (const EndOfInputCase& c : cases)
        for (const Mode& mode : every_mode) {
            if (c.redirected_only && typed_at_terminal(mode)) continue;
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            const harness::Result r = run_stadiff(mode, dir, c.typed);
            Screen s(one_connection(mode));
            s.banner().shows(c.shown);
            expect_outcome(r, s.after_failure(), end_of_input_report, 1);
            EXPECT_EQ(listing(dir), coordinate_files_only());
        }
}

TEST_F(Failures, EndOfInputReportBytes) {
    for (const Mode& mode : console_modes) {
        SCOPED_TRACE(mode.name);
        const harness::Result r = run_stadiff(mode, dir, "");
        expect_outcome(r,
                       "COMPUTER PROGRAM STADIFF VER. 01-24-01\r\n"
                       "COMPARES TWO .XYZ FILES PRODUCED BY TRAK FOR COOR. DIFFERENCES\r\n"
                       "\r\n"
                       "INPUT 1ST XYZ FILE NAME WITH PATH IF DESIRED (NO EXTENSION)\r\n",
                       "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n", 1);
    }
}

// A typed line's end counts as the two bytes CR LF, whether the terminal
// ended it with LF or CR LF: 130 characters fit the 132-byte console buffer,
// 131 do not.
TEST_F(Failures, TypedLineTooLongForTheConsole) {
    SKIP_UNDER_EMULATOR("needs a terminal");
    const std::string too_long_report = "\r\nrun-time error F6407: READ(CON)\r\n- console input line too long\r\n";
    for (const Mode& mode : modes({terminal_mode, terminal_in_file_out}))
        for (const char* line_end : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::string(mode.name) + (line_end[0] == '\r' ? ", CR LF" : ", LF"));
            {
                const harness::Result r = run_stadiff(mode, dir, std::string(130, 'N') + line_end);
                Screen s(one_connection(mode));
                s.banner().shows({Shown::first, Shown::retry, Shown::first});
                expect_outcome(r, s.after_failure(), end_of_input_report, 1);
            }
            for (std::size_t length : {131, 132, 133, 300}) {
                SCOPED_TRACE(length);
                const harness::Result r = run_stadiff(mode, dir, std::string(length, 'N') + line_end + "A\nB\nR\n");
                Screen s(one_connection(mode));
                s.banner().shows({Shown::first});
                expect_outcome(r, s.after_failure(), too_long_report, 1);
                EXPECT_EQ(listing(dir), coordinate_files_only());
            }
        }
}

harness::Invocation as_nobody(harness::Invocation inv) {
    inv.as_user = 65534;
    inv.as_group = 65534;
    return inv;
}

// A report file that can only be connected for reading: the header may not
// be written, and the file keeps what it held.
TEST_F(Failures, ReadOnlyReport) {
    SKIP_UNDER_EMULATOR("runs as another user");
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    ASSERT_TRUE(dir.give_to(65534, 65534));
    for (const std::string& old : {std::string("OLD REPORT\r\n"), std::string()})
        for (const Mode& mode : modes({file_mode, terminal_mode})) {
            SCOPED_TRACE(std::string(mode.name) + (old.empty() ? ", empty report" : ", report with contents"));
            ASSERT_TRUE(dir.write("R", old));
            ASSERT_EQ(::chmod(dir.path("R").c_str(), 0444), 0);
            const harness::Result r = harness::run(as_nobody(invocation(mode, dir, "A\nB\nR\n")));
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report});
            expect_outcome(r, s.after_failure(),
                           "\r\nrun-time error F6421: WRITE(R)\r\n- write refused: no write access\r\n", 1);
            EXPECT_EQ(dir.read("R"), old);
        }
}

// The first write cuts an existing report. A cut that succeeds is a success
// whatever an earlier refusal left behind: here the first report name is a
// file the user may not open at all. A cut that is refused ends the run with
// F6421: here the report is a memory file sealed against shrinking, reached
// through this process's descriptor.
TEST_F(Failures, TheCutOfAnExistingReport) {
    SKIP_UNDER_EMULATOR("runs as another user and names a Linux memory file");
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    {
        SCOPED_TRACE("a cut after a refused name");
        ASSERT_TRUE(dir.give_to(65534, 65534));
        ASSERT_TRUE(dir.write("LOCKED", ""));
        ASSERT_EQ(::chmod(dir.path("LOCKED").c_str(), 0), 0);
        ASSERT_TRUE(dir.write("R", std::string(5000, 'x')));
        ASSERT_EQ(::chmod(dir.path("R").c_str(), 0666), 0);
        const harness::Result r = harness::run(as_nobody(invocation(file_mode, dir, "A\nB\nLOCKED\nR\n")));
        Screen s(false);
        s.banner().shows({Shown::first, Shown::second, Shown::report, Shown::report}).header(field_a, field_b);
        expect_outcome(r, s.lines({sample_line}).after_stop(), "", 0);
        EXPECT_EQ(dir.read("R"), sample_report);
    }
    {
        SCOPED_TRACE("a refused cut");
        const int memory = ::memfd_create("report", MFD_ALLOW_SEALING | MFD_CLOEXEC);
        ASSERT_GE(memory, 0);
        const std::string old = "OLD REPORT\r\n";
        ASSERT_EQ(::write(memory, old.data(), old.size()), static_cast<ssize_t>(old.size()));
        ASSERT_EQ(::fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK), 0);
        const std::string name = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(memory);
        const harness::Result r = run_stadiff(file_mode, dir, "A\nB\n" + name + "\n");
        Screen s(false);
        s.banner().shows({Shown::first, Shown::second, Shown::report});
        expect_outcome(r, s.after_failure(), failure_report("F6421", "WRITE(" + name + ")", "write refused: no write access"),
                       1);
        std::string kept(64, '\0');
        kept.resize(static_cast<std::size_t>(std::max<ssize_t>(::pread(memory, kept.data(), kept.size(), 0), 0)));
        EXPECT_EQ(kept, old);
        ::close(memory);
    }
}

// A coordinate file that can only be connected for writing cannot be read.
TEST_F(Failures, UnreadableCoordinateFile) {
    SKIP_UNDER_EMULATOR("runs as another user");
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    ASSERT_TRUE(dir.give_to(65534, 65534));
    ASSERT_EQ(::chmod(dir.path("A.XYZ").c_str(), 0222), 0);
    for (const Mode& mode : modes({file_mode, terminal_mode})) {
        SCOPED_TRACE(mode.name);
        ::unlink(dir.path("R").c_str());
        const harness::Result r = harness::run(as_nobody(invocation(mode, dir, "A\nB\nR\n")));
        Screen s(one_connection(mode));
        s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b);
        expect_outcome(r, s.after_failure(), "\r\nrun-time error F6500: READ(A.XYZ)\r\n- read failed\r\n", 1);
        EXPECT_EQ(dir.read("R"), report_file(field_a, field_b, {}));
    }
}

const char* const full_device_report = "\r\nrun-time error F6422: WRITE(CON)\r\n- no space left on device\r\n";

TEST_F(Failures, StandardOutputOnAFullDevice) {
    for (const Mode& mode : modes({file_mode, terminal_mode})) {
        SCOPED_TRACE(mode.name);
        harness::Invocation inv = invocation(mode, dir, "A\nB\nR\n");
        inv.stdout_path = "/dev/full";
        const harness::Result r = harness::run(inv);
        expect_outcome(r, "", full_device_report, 1);
        EXPECT_EQ(listing(dir), coordinate_files_only());
    }
}

// Standard output fills up in the middle of a run: the failure is the
// console write under way, reported as WRITE(CON). Standard output is a file
// on a file system of one page, already holding all but the bytes that still
// fit. At the blank-name prompt the failure is the prompt's own write, not
// the open's; its first 10 bytes still fit. At the stop nothing of the stop
// text fits; the report is complete, as it is closed before the stop.
TEST_F(Failures, StandardOutputFillsUpDuringTheRun) {
    SKIP_UNDER_EMULATOR("mounts a small Linux file system");
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    Screen at_prompt(false), at_stop(false);
    at_prompt.banner().shows({Shown::first, Shown::second, Shown::report}).blank_name_prompt_ending_the_line();
    at_stop.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
    const struct {
        const char* when;
        std::string typed, fits;
        std::vector<std::string> listing;
    } cases[] = {
        {"the blank-name prompt", "A\nB\n\nR\n",
         at_prompt.so_far().substr(0, at_prompt.so_far().size() - blank_name_prompt.size() + 10),
         {"A.XYZ", "B.XYZ", "saved", "small"}},
        {"the stop", "A\nB\nR\n", at_stop.so_far(), {"A.XYZ", "B.XYZ", "R", "saved", "small"}},
    };
    ASSERT_EQ(::mkdir(dir.path("small").c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        ::unlink(dir.path("R").c_str());
        const std::size_t filler = 4096 - c.fits.size();
        const std::string script = "mount -t tmpfs -o size=4k tmpfs small || exit 99; head -c " +
                                   std::to_string(filler) + " /dev/zero > small/out; '" STADIFF_BINARY
                                   "' >> small/out; rc=$?; cp small/out saved; exit $rc";
        harness::Invocation call = invocation(file_mode, dir, c.typed);
        call.program = "/usr/bin/unshare";
        call.args = {"-m", "/bin/sh", "-c", script};
        const harness::Result r = harness::run(call);
        if (r.exit_code == 99) GTEST_SKIP() << "no mount namespace here: " << r.err;
        // The exit step's line end finds the device full too; the failure of
        // standard output is reported once.
        EXPECT_EQ(r.err, full_device_report);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(dir.read("saved"), std::string(filler, '\0') + c.fits);
        EXPECT_EQ(listing(dir), c.listing);
    }
    EXPECT_EQ(dir.read("R"), sample_report);
}

// The report on a full device. A short report waits in its buffer until the
// close; a longer one fills the buffer at the 18th station line.
TEST_F(Failures, ReportOnAFullDevice) {
    SKIP_UNDER_EMULATOR("/dev/full is a Linux device name");
    std::vector<Station> first, second;
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) {
        const std::string name = std::string("P").append(std::to_string(i));
        first.push_back({name, "1000.5", "2000.5", "100.5"});
        second.push_back({name, "1000.0", "2000.0", "100.0"});
        lines.push_back(full_line(name, "      .5000", "      .5000", "      .5000"));
    }
    const std::string full = name_field("/dev/full");
    for (const Mode& mode : modes({file_mode, terminal_mode})) {
        SCOPED_TRACE(mode.name);
        {
            SCOPED_TRACE("at the close");
            const harness::Result r = run_stadiff(mode, dir, "A\nB\n/dev/full\n");
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
            expect_outcome(r, s.after_failure(),
                           "\r\nrun-time error F6422: CLOSE(/dev/full)\r\n- no space left on device\r\n", 1);
        }
        {
            SCOPED_TRACE("at a write");
            TempDir many;
            many.write("A.XYZ", coordinate_file(first));
            many.write("B.XYZ", coordinate_file(second));
            const harness::Result r = run_stadiff(mode, many, "A\nB\n/dev/full\n");
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b);
            s.lines(std::vector<std::string>(lines.begin(), lines.begin() + 17));
            expect_outcome(r, s.after_failure(),
                           "\r\nrun-time error F6422: WRITE(/dev/full)\r\n- no space left on device\r\n", 1);
        }
    }
}

// Writes into a pipe nobody reads fail without notice; the report is whole.
TEST_F(Failures, ClosedOutputPipeGoesUnnoticed) {
    for (const Mode& mode : modes({file_mode, pipe_mode, terminal_mode})) {
        SCOPED_TRACE(mode.name);
        ::unlink(dir.path("R").c_str());
        harness::Invocation inv = invocation(mode, dir, "A\nB\nR\n");
        inv.output = harness::Output::closed_pipe;
        const harness::Result r = harness::run(inv);
        expect_outcome(r, "", "", 0);
        EXPECT_EQ(dir.read("R"), sample_report);
    }
}

// Ctrl-C while the program waits at the console: the process ends by the
// signal, and nothing more is written, neither a report nor a line end.
struct BreakCase {
    const char* label;
    std::string typed;     // before the break
    std::string wait_for;  // the end of the output when the program waits
    void (*shown)(Screen&);
    std::vector<std::string> left_behind;
};

TEST_F(Failures, CtrlCAtTheConsoleEndsTheProcessAtOnce) {
    SKIP_UNDER_EMULATOR("needs a terminal");
    using enum Shown;
    const std::string heading_read = std::string(column_heading.substr(1)) + "\r\n";
    const BreakCase cases[] = {
        {"at the first prompt", "", std::string(first_prompt) + "\r\n", [](Screen& s) { s.shows({first}); },
         {"A.XYZ", "B.XYZ"}},
        {"at the report prompt", "A\nB\n", std::string(report_prompt) + "\r\n",
         [](Screen& s) { s.shows({first, second, report}); }, {"A.XYZ", "B.XYZ"}},
        {"at the blank-name prompt", "A\nB\n\n", "UNIT 3? ",
         [](Screen& s) { s.shows({first, second, report}).blank_name_prompt_ending_the_line(); }, {"A.XYZ", "B.XYZ"}},
        // The header still waits in the report's buffer and is lost.
        {"while the first file is read from the console", "CON\nB\nR\n" + station_record("STA1") + "\n", heading_read,
         [](Screen& s) {
             s.shows({first, second, report}).header(name_field("CON.XYZ"), field_b).read();
         },
         {"A.XYZ", "B.XYZ", "R"}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(dir.path("R").c_str());
        harness::Invocation inv = invocation(terminal_mode, dir, "");
        inv.stdin_bytes = c.typed;
        bool waited = false;
        inv.interact = [&](harness::Session& session) {
            waited = session.wait_for(c.wait_for);
            session.type("\x03");
        };
        const harness::Result r = harness::run(inv);
        EXPECT_TRUE(waited);
        Screen s(true);
        s.banner();
        c.shown(s);
        EXPECT_EQ(r.signal, SIGINT);
        EXPECT_EQ(r.out, s.so_far());
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(listing(dir), c.left_behind);
        EXPECT_EQ(dir.read("R"), "");
    }
}

}  // namespace
}  // namespace e2e
