// Faults from outside: a report file on a device that fills up or fails, a
// coordinate file that cannot be read, coordinate files and reports that are
// FIFOs, and coordinate files that are one huge line or binary garbage. The
// run must end as promised and keep every record it wrote before the failure.
#include "stadiff_e2e.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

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

// The console showed every line whose report record went into the buffer,
// and then the failure ended the run.
void expect_transcript_cut_after_a_line(const std::string& out, const std::vector<std::string>& lines) {
    Screen screen(false);
    screen.banner().shows({Shown::first, Shown::second, Shown::report}).header(name_field("A.XYZ"), name_field("B.XYZ"));
    bool matched = false;
    for (const std::string& line : lines) {
        if (out == screen.after_failure()) matched = true;
        screen.lines({line});
    }
    EXPECT_TRUE(matched) << "standard output is not a transcript cut after a line";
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
    expect_transcript_cut_after_a_line(r.out, many_lines(count));
}

// A coordinate file that only the write-only attempt can open: its first
// read fails on the platform and ends the run.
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

// A platform fault under one file, preloaded into the program: its calls of
// one kind fail with the error number after so many bytes, or only its call
// of that number; or its reads hand over no more than so many bytes.
struct IoFault {
    std::string_view file;
    const char* op;
    std::size_t after;
    int error;
    int call = 0;
    std::size_t shortest = 0;
};

harness::Result run_with_fault(const harness::TempDir& dir, const std::string& typed, const IoFault& f,
                               const Mode& mode = file_mode) {
    harness::Invocation call = invocation(mode, dir, typed);
    call.program = "/usr/bin/env";
    call.args = {"LD_PRELOAD=" IO_FAULT_SHIM,
                 "IO_FAULT_FILE=" + std::string(f.file),
                 std::string("IO_FAULT_OP=") + f.op,
                 "IO_FAULT_AFTER=" + std::to_string(f.after),
                 "IO_FAULT_ERRNO=" + std::to_string(f.error)};
    if (f.call > 0) call.args.push_back("IO_FAULT_CALL=" + std::to_string(f.call));
    if (f.shortest > 0) call.args.push_back("IO_FAULT_SHORT=" + std::to_string(f.shortest));
    call.args.push_back(STADIFF_BINARY);
    return harness::run(call);
}

// A report that cannot be written whole ends the run whatever the cause,
// and the report keeps every byte that reached it. A quota and a file too
// large for its file system count as a full device.
TEST(Faults, AReportWriteThatFailsEndsTheRunAndKeepsWhatWasWritten) {
    SKIP_UNDER_EMULATOR("preloads a Linux library");
    constexpr int count = 200;
    const std::string whole = report_file(name_field("A.XYZ"), name_field("B.XYZ"), many_lines(count));
    struct Case {
        int error;
        const char* message;
    } cases[] = {
        {EIO, "input/output error"},
        {ENXIO, "no such device or address"},
        {EFBIG, "no space left on device"},
        {EDQUOT, "no space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        harness::TempDir dir;
        dir.write("A.XYZ", coordinate_file(many_stations(count, "2001.0000")));
        dir.write("B.XYZ", coordinate_file(many_stations(count, "2000.0000")));
        // Two blocks and part of the third reach the file.
        harness::Result r = run_with_fault(dir, "A\nB\nR.TXT\n", {"R.TXT", "write", 2100, c.error});
        EXPECT_EQ(r.err, failure_report("F6422", "WRITE(R.TXT)", c.message));
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(dir.read("R.TXT"), whole.substr(0, 2100));
        expect_transcript_cut_after_a_line(r.out, many_lines(count));
    }
}

// The last block of a report goes out at its close, and a file system may
// tell of a lost write only at the close itself: both end the run under
// CLOSE.
TEST(Faults, AReportThatFailsAtItsCloseEndsTheRun) {
    SKIP_UNDER_EMULATOR("preloads a Linux library");
    Screen screen(false);
    screen.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
    struct Case {
        const char* op;
        std::string report;
    } cases[] = {{"write", ""}, {"close", sample_report}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        harness::TempDir dir;
        write_sample_files(dir);
        harness::Result r = run_with_fault(dir, "A\nB\nR.TXT\n", {"R.TXT", c.op, 0, EIO});
        expect_outcome(r, screen.after_failure(), failure_report("F6422", "CLOSE(R.TXT)", "input/output error"), 1);
        EXPECT_EQ(dir.read("R.TXT"), c.report);
    }
}

// A coordinate file whose reads fail, at its start or further on: the run
// ends with the read failure, and the report holds what was matched before.
TEST(Faults, ACoordinateFileThatFailsToReadEndsTheRun) {
    SKIP_UNDER_EMULATOR("preloads a Linux library");
    constexpr int count = 200;
    const std::string whole = report_file(name_field("A.XYZ"), name_field("B.XYZ"), many_lines(count));
    for (const IoFault& f : {IoFault{"A.XYZ", "read", 0, EIO}, IoFault{"A.XYZ", "read", 3000, EIO},
                             IoFault{"B.XYZ", "read", 3000, EIO}}) {
        SCOPED_TRACE(std::string(f.file) + " after " + std::to_string(f.after));
        harness::TempDir dir;
        dir.write("A.XYZ", coordinate_file(many_stations(count, "2001.0000")));
        dir.write("B.XYZ", coordinate_file(many_stations(count, "2000.0000")));
        harness::Result r = run_with_fault(dir, "A\nB\nR.TXT\n", f);
        EXPECT_EQ(r.err, failure_report("F6500", "READ(" + std::string(f.file) + ")", "read failed"));
        EXPECT_EQ(r.exit_code, 1);
        std::string report = dir.read("R.TXT");
        EXPECT_EQ(report, whole.substr(0, report.size()));
        EXPECT_TRUE(report.ends_with("\r\n"));
        std::size_t header = report_file(name_field("A.XYZ"), name_field("B.XYZ"), {}).size();
        if (f.file == "A.XYZ") {
            EXPECT_EQ(report.size(), header) << "nothing matched before the first pass ended";
        } else {
            EXPECT_GT(report.size(), header) << "the lines matched before the failure";
        }
    }
}

// The pair of the fault table: 80 stations in each file over five 1024-byte
// blocks, every station 1 m further north in the first, and in the middle a
// station without coordinates. The station after it has a name that reads
// as a number, so the reader steps back over its station record.
struct FaultPair {
    std::string first, second, report, transcript;
    std::vector<std::string> lines;
};

std::string pair_station(int i) { return i == 40 ? "4000" : "P" + std::to_string(i); }

std::string pair_file(const char* north) {
    std::vector<std::string> records;
    for (int i = 0; i < 80; ++i) {
        if (i == 40) records.push_back(station_record("LOST"));
        records.push_back(station_record(pair_station(i)));
        records.push_back(coordinate_record("1000.0000", north, "50.0000"));
    }
    return file_of(records);
}

const FaultPair& fault_pair() {
    static const FaultPair pair = [] {
        std::vector<std::string> lines;
        for (int i = 0; i < 80; ++i) lines.push_back(full_line(pair_station(i), "     1.0000", "      .0000", "      .0000"));
        FaultPair p{pair_file("2001.0000"), pair_file("2000.0000"), "", "", lines};
        p.report = report_file(field_a, field_b, p.lines);
        Screen s(false);
        s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines(p.lines);
        p.transcript = s.after_stop();
        return p;
    }();
    return pair;
}

// What a fault row leaves in the report file.
enum class Left { whole, old, header, part };

struct FaultRow {
    const char* what;
    IoFault fault;
    std::string err;  // empty: the run goes to its stop
    Left report = Left::whole;
    std::string typed = "A\nB\nR\n";
    std::vector<Shown> shown = {Shown::first, Shown::second, Shown::report};
};

const std::string old_report = std::string(5000, 'x') + "\r\n";

void run_fault_rows(const std::vector<FaultRow>& rows) {
    const FaultPair& pair = fault_pair();
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.what);
        harness::TempDir dir;
        dir.write("A.XYZ", pair.first);
        dir.write("B.XYZ", pair.second);
        ASSERT_EQ(::link(dir.path("A.XYZ").c_str(), dir.path("LINK.XYZ").c_str()), 0);
        dir.write("R", old_report);
        harness::Result r = run_with_fault(dir, row.typed, row.fault);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(dir.read("A.XYZ"), pair.first);
        EXPECT_EQ(dir.read("B.XYZ"), pair.second);
        if (row.err.empty()) {
            Screen s(false);
            s.banner().shows(row.shown).header(field_a, field_b).lines(pair.lines);
            expect_outcome(r, s.after_stop(), "", 0);
            EXPECT_EQ(dir.read("R"), pair.report);
            continue;
        }
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.exit_code, 1);
        const std::string report = dir.read("R");
        const std::size_t header = report_file(field_a, field_b, {}).size();
        switch (row.report) {
        case Left::whole: EXPECT_EQ(report, pair.report); break;
        case Left::old: EXPECT_EQ(report, old_report); break;
        case Left::header: EXPECT_EQ(report, pair.report.substr(0, header)); break;
        case Left::part:
            EXPECT_GT(report.size(), header);
            EXPECT_LT(report.size(), pair.report.size());
            EXPECT_EQ(report, pair.report.substr(0, report.size()));
            EXPECT_TRUE(report.ends_with("\r\n"));
            break;
        }
        if (row.report == Left::old) {
            Screen s(false);
            EXPECT_EQ(r.out, s.banner().shows(row.shown).after_failure());
        } else if (row.fault.file == "&1") {
            EXPECT_EQ(r.out, pair.transcript.substr(0, row.fault.after)) << "what standard output took";
        } else {
            expect_transcript_cut_after_a_line(r.out, pair.lines);
        }
    }
}

// A platform read failure of a coordinate file never yields a result, not
// even once at a block boundary: reading on would begin in the middle of a
// record. A read interrupted by a signal is made again, and a read that
// hands over fewer bytes than asked for (1 or 7 at a time, also while a step
// back reads a block again) is no failure.
TEST(Faults, ReadsThatFailOrComeShort) {
    SKIP_UNDER_EMULATOR("preloads a Linux library");
    const std::string a_failed = failure_report("F6500", "READ(A.XYZ)", "read failed");
    const std::string b_failed = failure_report("F6500", "READ(B.XYZ)", "read failed");
    run_fault_rows({
        {"the first block of A fails", {"A.XYZ", "read", 0, EIO, 1}, a_failed, Left::header},
        {"A fails once at its second block", {"A.XYZ", "read", 0, EIO, 2}, a_failed, Left::header},
        {"A fails once at its fourth block", {"A.XYZ", "read", 0, EIO, 4}, a_failed, Left::header},
        {"the first block of B fails", {"B.XYZ", "read", 0, EIO, 1}, b_failed, Left::header},
        {"B fails once at its third block", {"B.XYZ", "read", 0, EIO, 3}, b_failed, Left::part},
        {"B fails once at its fifth block", {"B.XYZ", "read", 0, ENXIO, 5}, b_failed, Left::part},
        {"A interrupted at its second block", {"A.XYZ", "read", 0, EINTR, 2}, ""},
        {"B interrupted at its third block", {"B.XYZ", "read", 0, EINTR, 3}, ""},
        {"A a byte at a time", {"A.XYZ", "read", 0, 0, 0, 1}, ""},
        {"A 7 bytes at a time", {"A.XYZ", "read", 0, 0, 0, 7}, ""},
        {"B 7 bytes at a time", {"B.XYZ", "read", 0, 0, 0, 7}, ""},
    });
}

// The same file on two units is told by the identity of the opened handle,
// never by a look at the name apart from it: no look that fails, with EIO
// or with EACCES (which would tell of nothing there), can let an open pass
// a coordinate file off as a new report. Each look at a name given again
// fails in turn: its existence (a report's), whether it is a FIFO, and the
// look on the opened handle, which the open answers by trying again. While
// no unit holds a file there is nothing it could be.
TEST(Faults, IdentityThatCannotBeLookedAtIsRefused) {
    SKIP_UNDER_EMULATOR("preloads a Linux library");
    using enum Shown;
    const std::vector<Shown> second_again = {first, second, retry, second, report};
    const std::vector<Shown> report_again = {first, second, report, report};
    const std::vector<Shown> report_twice_again = {first, second, report, report, report};
    const std::string both_again = "A\nB\nA.XYZ\nB.XYZ\nR\n";
    run_fault_rows({
        {"the first file, while nothing is held", {"A.XYZ", "stat", 0, EIO, 1}, ""},
        {"the second name is the first file", {"A.XYZ", "stat", 0, EIO, 3}, "", Left::whole, "A\nA\nB\nR\n",
         second_again},
        {"the second name is the first file, its handle not looked at", {"A.XYZ", "stat", 0, EIO, 4}, "",
         Left::whole, "A\nA\nB\nR\n", second_again},
        {"the second name is a hard link to the first file", {"LINK.XYZ", "stat", 0, EIO, 1}, "", Left::whole,
         "A\nLINK\nB\nR\n", second_again},
        {"the report names the first file", {"A.XYZ", "stat", 0, EIO, 3}, "", Left::whole, "A\nB\nA.XYZ\nR\n",
         report_again},
        {"the report names the second file by another path", {"./B.XYZ", "stat", 0, EIO, 1}, "",
         Left::whole, "A\nB\n./B.XYZ\nR\n", report_again},
        {"the report names a link to the first file", {"LINK.XYZ", "stat", 0, ENOMEM, 1}, "", Left::whole,
         "A\nB\nLINK.XYZ\nR\n", report_again},
        {"the report names the first file, its existence refused", {"A.XYZ", "stat", 0, EACCES, 3}, "",
         Left::whole, "A\nB\nA.XYZ\nR\n", report_again},
        {"the report names the first file, its FIFO look refused", {"A.XYZ", "stat", 0, EACCES, 4}, "",
         Left::whole, "A\nB\nA.XYZ\nR\n", report_again},
        {"the report names the first file, its handle's look refused", {"A.XYZ", "stat", 0, EACCES, 5}, "",
         Left::whole, "A\nB\nA.XYZ\nR\n", report_again},
        {"then the second file, its existence refused", {"B.XYZ", "stat", 0, EACCES, 3}, "", Left::whole,
         both_again, report_twice_again},
        {"then the second file, its FIFO look refused", {"B.XYZ", "stat", 0, EACCES, 4}, "", Left::whole,
         both_again, report_twice_again},
        {"then the second file, its handle's look refused", {"B.XYZ", "stat", 0, EACCES, 5}, "", Left::whole,
         both_again, report_twice_again},
    });
}

// The first write cuts the old, longer report. A cut that fails is a failed
// write, reported with the platform's reason, and a refused one a refused
// write; either way the old report stays as it was, never the new one with
// the old one's tail. An interrupted cut is made again.
TEST(Faults, ACutThatFailsIsAFailedWrite) {
    SKIP_UNDER_EMULATOR("preloads a Linux library");
    auto failed = [](const char* reason) { return failure_report("F6422", "WRITE(R)", reason); };
    run_fault_rows({
        {"EIO", {"R", "cut", 0, EIO, 1}, failed("input/output error"), Left::old},
        {"EINVAL", {"R", "cut", 0, EINVAL, 1}, failed("invalid argument"), Left::old},
        {"EOPNOTSUPP", {"R", "cut", 0, EOPNOTSUPP, 1}, failed("operation not supported"), Left::old},
        {"ENOSYS", {"R", "cut", 0, ENOSYS, 1}, failed("function not implemented"), Left::old},
        {"EPERM", {"R", "cut", 0, EPERM, 1}, failure_report("F6421", "WRITE(R)", "write refused: no write access"),
         Left::old},
        {"EINTR", {"R", "cut", 0, EINTR, 1}, ""},
    });
}

// Standard output that fails is reported once, also when the exit step's
// line end meets the failed device again; and a failure of the very last
// line end, after the stop message, ends the run with status 1, not 0.
TEST(Faults, StandardOutputThatFails) {
    SKIP_UNDER_EMULATOR("preloads a Linux library");
    const std::size_t last = fault_pair().transcript.size() - 2;
    const std::string full = failure_report("F6422", "WRITE(CON)", "no space left on device");
    run_fault_rows({
        {"full after 600 bytes", {"&1", "write", 600, ENOSPC}, full, Left::part},
        {"full at the last line end", {"&1", "write", last, ENOSPC}, full, Left::whole},
        {"quota used up at the last line end", {"&1", "write", last, EDQUOT}, full, Left::whole},
        {"too large at the last line end", {"&1", "write", last, EFBIG}, full, Left::whole},
        {"a bad descriptor at the last line end", {"&1", "write", last, EBADF},
         failure_report("F6421", "WRITE(CON)", "write refused: no write access"), Left::whole},
    });
}

// A file-size limit of 2 KiB: the write beyond it fails as on a full
// device, reported, where the limit's signal would end the run without a
// word and leave the report cut short.
TEST(Faults, AFileSizeLimitIsAFullDevice) {
    SKIP_UNDER_EMULATOR("a Linux shell's limit");
    const FaultPair& pair = fault_pair();
    harness::TempDir dir;
    dir.write("A.XYZ", pair.first);
    dir.write("B.XYZ", pair.second);
    dir.write("R", old_report);
    // Standard output is a pipe, which the limit does not reach.
    harness::Invocation call = invocation(pipe_mode, dir, "A\nB\nR\n");
    call.program = "/bin/bash";
    call.args = {"-c", "ulimit -f 2 && exec '" STADIFF_BINARY "'"};
    harness::Result r = harness::run(call);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, failure_report("F6422", "WRITE(R)", "no space left on device"));
    EXPECT_EQ(dir.read("R"), pair.report.substr(0, 2048));
    EXPECT_EQ(dir.read("A.XYZ"), pair.first);
    EXPECT_EQ(dir.read("B.XYZ"), pair.second);
}

// Standard input handed over non-blocking, its data still to come: the
// console read waits for it.
TEST(Faults, ANonBlockingStandardInputIsWaitedFor) {
    SKIP_UNDER_EMULATOR("a Linux pipe");
    harness::TempDir dir;
    write_sample_files(dir);
    harness::Invocation call = invocation(file_mode, dir, "");
    call.program = "/bin/sh";
    call.args = {"-c",
                 "(sleep 0.3; printf 'A\\nB\\nR\\n') | python3 -c 'import fcntl, os, sys; "
                 "fcntl.fcntl(0, fcntl.F_SETFL, os.O_NONBLOCK); os.execv(sys.argv[1], sys.argv[1:])' '" STADIFF_BINARY
                 "'"};
    harness::Result r = harness::run(call);
    Screen s(false);
    s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
    expect_outcome(r, s.after_stop(), "", 0);
    EXPECT_EQ(dir.read("R"), sample_report);
}

// A terminal read that fails at the blank-name prompt fails the open as the
// end of the input does, with nothing taken as an answer: the report prompt
// comes again, and the line typed for the blank name answers it.
TEST(Faults, ATerminalReadThatFailsAtTheBlankNamePromptFailsTheOpen) {
    SKIP_UNDER_EMULATOR("preloads a Linux library");
    for (const Mode& mode : {terminal_mode, terminal_in_file_out}) {
        SCOPED_TRACE(mode.name);
        harness::TempDir dir;
        write_sample_files(dir);
        // The fourth read of standard input is the blank-name prompt's.
        harness::Result r = run_with_fault(dir, "A\nB\n\nR\n", {"&0", "read", 0, EIO, 4}, mode);
        Screen s(one_connection(mode));
        s.banner().shows({Shown::first, Shown::second, Shown::report}).blank_name_prompt_ending_the_line();
        s.shows({Shown::report}).header(field_a, field_b).lines({sample_line});
        expect_outcome(r, s.after_stop(), "", 0);
        EXPECT_EQ(dir.read("R"), sample_report);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"A.XYZ", "B.XYZ", "R"}));
    }
}

// The other end of a FIFO in a test's folder, served by a thread: a writer
// of the bytes given, or a reader of everything the program writes. The
// writer hands over its bytes at once, or in pieces of the size given (the
// first of its own size when one is given), each piece once the program has
// read the one before, so that each is what one read of the program gets.
// Each end waits for the program in its open; one the program never met is
// released at the end.
class FifoPeer {
public:
    FifoPeer(const std::string& path, bool writer, std::string feed = "", std::size_t piece = 0, std::size_t first = 0)
        : path_(path), writer_(writer), feed_(std::move(feed)), piece_(piece), first_(first == 0 ? piece : first) {
        made_ = ::mkfifo(path.c_str(), 0644) == 0;
        if (made_) thread_ = std::thread([this] { serve(); });
    }
    ~FifoPeer() { finish(); }

    bool made() const { return made_; }

    // What a reader received; the peer has ended.
    const std::string& received() {
        finish();
        return received_;
    }

private:
    void serve() {
        int fd = ::open(path_.c_str(), writer_ ? O_WRONLY : O_RDONLY);
        if (fd >= 0) {
            if (writer_) {
                for (std::size_t at = 0; at < feed_.size();) {
                    std::size_t size = feed_.size() - at;
                    if (piece_ > 0) size = std::min(size, at == 0 ? first_ : piece_);
                    ssize_t n = ::write(fd, feed_.data() + at, size);
                    if (n <= 0 || (piece_ > 0 && !read_up(fd))) break;
                    at += static_cast<std::size_t>(n);
                }
            } else {
                char buffer[4096];
                for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received_.append(buffer, n);
            }
            ::close(fd);
        }
        ended_ = true;
    }

    // Whether the program has read all that was written, waited for up to
    // 20 s; false when it has closed its end or not read for that long.
    static bool read_up(int fd) {
        for (int waited = 0; waited < 20000; ++waited) {
            int queued = 0;
            if (::ioctl(fd, FIONREAD, &queued) != 0) return false;
            if (queued == 0) return true;
            struct pollfd end = {fd, 0, 0};
            if (::poll(&end, 1, 0) > 0 && (end.revents & POLLERR) != 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void finish() {
        if (!thread_.joinable()) return;
        while (!ended_) {
            int other = ::open(path_.c_str(), (writer_ ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
            if (other >= 0) ::close(other);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        thread_.join();
    }

    std::string path_;
    bool writer_;
    std::string feed_, received_;
    std::size_t piece_, first_;
    bool made_ = false;
    std::atomic<bool> ended_ = false;
    std::thread thread_;
};

// A coordinate file that is a FIFO is read, not written: its end of data
// ends the pass as the end of a plain file does, and the run does not wait
// for a writer of its own. Files that arrive in pieces, records and blocks
// crossing them, read as whole files do: also full blocks after a short
// first read, none of them starting where a plain file's block would. The
// last record without a line end is read as a plain file's is.
TEST(Faults, CoordinateFilesThatAreFifosAreReadToTheirEnd) {
    SKIP_UNDER_EMULATOR("Linux FIFOs");
    constexpr int count = 150;  // about 8 blocks
    const std::vector<std::string> lines = many_lines(count);
    Screen screen(false);
    screen.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines(lines);
    const struct {
        const char* what;
        std::vector<const char*> fifos;
        std::size_t piece = 0, first = 0;  // first: the first piece's size, when not `piece`
        bool last_line_end = true;
    } cases[] = {
        {"A.XYZ", {"A.XYZ"}},
        {"B.XYZ", {"B.XYZ"}},
        {"both", {"A.XYZ", "B.XYZ"}},
        {"both, in pieces of 97 bytes", {"A.XYZ", "B.XYZ"}, 97},
        {"B.XYZ, in pieces of 1000 bytes", {"B.XYZ"}, 1000},
        {"both, a first piece of 100 bytes, then pieces of 1024", {"A.XYZ", "B.XYZ"}, 1024, 100},
        {"both, their last records without a line end", {"A.XYZ", "B.XYZ"}, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        harness::TempDir dir;
        dir.write("A.XYZ", coordinate_file(many_stations(count, "2001.0000")));
        dir.write("B.XYZ", coordinate_file(many_stations(count, "2000.0000")));
        std::vector<std::unique_ptr<FifoPeer>> writers;
        for (const char* name : c.fifos) {
            std::string bytes = dir.read(name);
            if (!c.last_line_end) bytes.resize(bytes.size() - 2);
            ASSERT_TRUE(std::filesystem::remove(dir.path(name)));
            writers.push_back(std::make_unique<FifoPeer>(dir.path(name), true, bytes, c.piece, c.first));
            ASSERT_TRUE(writers.back()->made());
        }
        harness::Result r = run_stadiff(file_mode, dir, "A\nB\nR.TXT\n");
        expect_outcome(r, screen.after_stop(), "", 0);
        EXPECT_EQ(dir.read("R.TXT"), report_file(field_a, field_b, lines));
    }
}

// A report that is a FIFO is written for the program that reads it.
TEST(Faults, AReportThatIsAFifoReachesItsReader) {
    SKIP_UNDER_EMULATOR("Linux FIFOs");
    harness::TempDir dir;
    write_sample_files(dir);
    FifoPeer reader(dir.path("R.TXT"), false);
    ASSERT_TRUE(reader.made());
    harness::Result r = run_stadiff(file_mode, dir, "A\nB\nR.TXT\n");
    Screen screen(false);
    screen.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
    expect_outcome(r, screen.after_stop(), "", 0);
    EXPECT_EQ(reader.received(), sample_report);
}

// A first file that is a FIFO cannot be read back. A station record met
// while its station waits for coordinates needs a step back; when that
// record began in the block before the one in the buffer, the step back must
// read that block again, cannot, and ends the run with F6500 instead of
// reading on from the wrong place.
TEST(Faults, AStepBackThatCannotReadItsFileBackEndsTheRun) {
    SKIP_UNDER_EMULATOR("a Linux FIFO");
    harness::TempDir dir;
    dir.write("B.XYZ", coordinate_file({{"STA1", "5000.0456", "3000.0000", "100.0000"}}));
    // The station record 100 runs from byte 1020 to its LF at byte 1029.
    const std::string filler = file_of({columns({{4, "3"}, {6, std::string(1002, 'F')}})});
    const std::string before = filler + file_of({station_record("STA1")});
    const std::string records =
        before + file_of({station_record("100"), coordinate_record("5000.0000", "3000.0123", "100.0010")});
    ASSERT_EQ(before.size(), 1020u);
    FifoPeer writer(dir.path("A.XYZ"), true, records);
    ASSERT_TRUE(writer.made());

    const harness::Result r = run_stadiff(file_mode, dir, "A\nB\nR\n");
    Screen s(false);
    s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b);
    expect_outcome(r, s.after_failure(), failure_report("F6500", "BACKSPACE(A.XYZ)", "read failed"), 1);
    EXPECT_EQ(dir.read("R"), report_file(field_a, field_b, {}));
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
