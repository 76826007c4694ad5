// stadiff-check under faults from outside: system calls that fail or are
// interrupted (the io_fault shim preloaded), termination signals while an
// output is written, a file-size limit, outputs that are links, devices or
// the process's own standard output, and start-up failures. Whatever
// happens, the coordinate files stay as they were and every output is old
// or complete, never half written or left as a hidden temporary file.
#include "check_e2e/check_e2e.h"
#include "harness/sanitized.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <filesystem>

namespace check_e2e {
namespace {

using harness::TempDir;

const std::vector<std::string> run_args = {"-t", "0.01", "--csv", "out.csv", "--svg", "plan.svg", "SITE1", "SITE2"};
const std::string old_output = "old\n";

struct Fault {
    std::string file, op;
    int call = 0;
    int error = 0;
    std::size_t shortest = 0;
    int signal = 0;
};

harness::Result check_with_fault(const TempDir& dir, const Fault& f, const std::vector<std::string>& args) {
    std::vector<std::string> call = {"LD_PRELOAD=" IO_FAULT_SHIM, "IO_FAULT_FILE=" + f.file, "IO_FAULT_OP=" + f.op,
                                     "IO_FAULT_ERRNO=" + std::to_string(f.error)};
    if (f.call > 0) call.push_back("IO_FAULT_CALL=" + std::to_string(f.call));
    if (f.shortest > 0) call.push_back("IO_FAULT_SHORT=" + std::to_string(f.shortest));
    if (f.signal > 0) call.push_back("IO_FAULT_SIGNAL=" + std::to_string(f.signal));
    call.push_back(STADIFF_CHECK_BINARY);
    call.insert(call.end(), args.begin(), args.end());
    return harness::run({.args = call, .cwd = dir.path(), .program = "/usr/bin/env"});
}

// The folder of a row: the examples and old outputs.
void prepare(const TempDir& dir) {
    copy_examples(dir);
    dir.write("out.csv", old_output);
    dir.write("plan.svg", old_output);
}

std::vector<std::string> entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// What a complete run without a fault gives.
struct Complete {
    harness::Result result;
    std::string csv, svg, site1, site2;
};

const Complete& complete() {
    static const Complete c = [] {
        TempDir dir;
        prepare(dir);
        Complete out;
        out.result = harness::run({.args = run_args, .cwd = dir.path(), .program = STADIFF_CHECK_BINARY});
        out.csv = dir.read("out.csv");
        out.svg = dir.read("plan.svg");
        out.site1 = dir.read("SITE1.XYZ");
        out.site2 = dir.read("SITE2.XYZ");
        return out;
    }();
    return c;
}

struct Row {
    const char* what;
    Fault fault;
    std::string err;  // empty: the run is complete
    std::vector<std::string> args = run_args;
    int signal = 0;  // the run ends by this signal
};

void run_rows(const std::vector<Row>& rows) {
    const Complete& whole = complete();
    ASSERT_EQ(whole.result.exit_code, 1) << whole.result.err;  // the examples have stations beyond 0.01 m
    ASSERT_EQ(whole.csv.substr(0, 5), "name,");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        prepare(dir);
        harness::Result r = check_with_fault(dir, row.fault, row.args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(dir.read("SITE1.XYZ"), whole.site1);
        EXPECT_EQ(dir.read("SITE2.XYZ"), whole.site2);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"SITE1.XYZ", "SITE2.XYZ", "out.csv", "plan.svg"}))
            << "a temporary file left behind";
        if (row.signal != 0) {
            EXPECT_EQ(r.signal, row.signal);
            EXPECT_EQ(r.err, "");
        } else if (row.err.empty()) {
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exit_code, whole.result.exit_code);
            EXPECT_EQ(r.err, whole.result.err);
            EXPECT_EQ(r.out, whole.result.out);
            EXPECT_EQ(dir.read("out.csv"), whole.csv);
            EXPECT_EQ(dir.read("plan.svg"), whole.svg);
            continue;
        } else {
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_EQ(r.err, row.err);
            EXPECT_EQ(r.out, "");
        }
        // The CSV is written first: complete before the plan view fails.
        std::string csv = dir.read("out.csv");
        EXPECT_TRUE(csv == old_output || csv == whole.csv) << "the CSV is neither old nor complete";
        EXPECT_EQ(dir.read("plan.svg"), old_output);
    }
}

// A read of a coordinate file that fails once, at a block boundary or at
// the start, gives no verdict: trouble, with the file's name and the
// platform's reason. Interrupted and short reads are no failure.
TEST(Faults, ReadsThatFailOrComeShort) {
    run_rows({
        {"SITE1 fails at its first block", {"SITE1.XYZ", "read", 1, EIO}, "stadiff-check: SITE1.XYZ: read failed: input/output error\n"},
        {"SITE1 fails once at its second block", {"SITE1.XYZ", "read", 2, EIO}, "stadiff-check: SITE1.XYZ: read failed: input/output error\n"},
        {"SITE2 fails once at its third block", {"SITE2.XYZ", "read", 3, EIO}, "stadiff-check: SITE2.XYZ: read failed: input/output error\n"},
        {"SITE2's device gone at its third block", {"SITE2.XYZ", "read", 3, ENXIO},
         "stadiff-check: SITE2.XYZ: read failed: no such device or address\n"},
        {"SITE1 interrupted at its second block", {"SITE1.XYZ", "read", 2, EINTR}, ""},
        {"SITE1 a byte at a time", {"SITE1.XYZ", "read", 0, 0, 1}, ""},
        {"SITE2 7 bytes at a time", {"SITE2.XYZ", "read", 0, 0, 7}, ""},
    });
}

// Whether an output is one of the coordinate files is told by the identity
// of a handle on it, against those of the handles the files were read
// through: a look that fails (EIO, or EACCES, which would tell of nothing
// there) is refused, never passed over, before anything is written, at the
// output's open, and just before the rename. The look on an input's handle
// as it is opened fails only that attempt of the open.
TEST(Faults, IdentityThatCannotBeLookedAtIsRefused) {
    const std::string tell = ": cannot tell whether it is one of the coordinate files: ";
    run_rows({
        {"--csv names the first file", {"SITE1.XYZ", "stat", 3, EIO},
         "stadiff-check: SITE1.XYZ" + tell + "input/output error\n", {"--csv", "SITE1.XYZ", "SITE1", "SITE2"}},
        {"--csv names the first file, the look refused", {"SITE1.XYZ", "stat", 3, EACCES},
         "stadiff-check: SITE1.XYZ" + tell + "permission denied\n", {"--csv", "SITE1.XYZ", "SITE1", "SITE2"}},
        {"--svg names the second file by another path", {"./SITE2.XYZ", "stat", 1, EIO},
         "stadiff-check: ./SITE2.XYZ" + tell + "input/output error\n", {"--svg", "./SITE2.XYZ", "SITE1", "SITE2"}},
        {"the CSV, before anything is written", {"out.csv", "stat", 1, EACCES},
         "stadiff-check: out.csv" + tell + "permission denied\n"},
        {"the CSV, at its open", {"*out.csv", "stat", 2, EACCES}, "stadiff-check: out.csv: cannot write: permission denied\n"},
        {"the CSV, before its rename", {"*out.csv", "stat", 3, EIO},
         "stadiff-check: out.csv: cannot write: input/output error\n"},
        {"the first file's handle as it is opened", {"SITE1.XYZ", "stat", 2, EIO}, ""},
    });
}

// The temporary file's open, writes and sync: made again when a signal
// interrupts them; any other failure is trouble and leaves the old output.
TEST(Faults, OutputCallsInterruptedOrFailing) {
    run_rows({
        {"open interrupted", {"*.tmp", "open", 1, EINTR}, ""},
        {"write interrupted", {"*.tmp", "write", 1, EINTR}, ""},
        {"sync interrupted", {"*.tmp", "sync", 2, EINTR}, ""},
        {"the CSV's write fails", {"*.tmp", "write", 1, EIO}, "stadiff-check: out.csv: cannot write: input/output error\n"},
        {"the plan view's sync fails", {"*.tmp", "sync", 2, EIO},
         "stadiff-check: plan.svg: cannot write: input/output error\n"},
        {"the CSV's write finds the device full", {"*.tmp", "write", 1, ENOSPC},
         "stadiff-check: out.csv: cannot write: no space left on device\n"},
        {"the plan view's sync finds the device full", {"*.tmp", "sync", 2, ENOSPC},
         "stadiff-check: plan.svg: cannot write: no space left on device\n"},
    });
}

// SIGTERM, SIGHUP or SIGINT while an output is written: the temporary file
// is removed, the old output stays, and the run ends by the signal.
TEST(Faults, ATerminationSignalRemovesTheTemporaryFile) {
    run_rows({
        {"SIGTERM", {"*.tmp", "write", 1, 0, 0, SIGTERM}, "", run_args, SIGTERM},
        {"SIGHUP", {"*.tmp", "write", 1, 0, 0, SIGHUP}, "", run_args, SIGHUP},
        {"SIGINT", {"*.tmp", "write", 1, 0, 0, SIGINT}, "", run_args, SIGINT},
    });
}

// A file-size limit of 8 KiB, which the plan view passes: trouble, "File
// too large", where the limit's signal would end the run without a word
// and leave the temporary file.
TEST(Faults, AFileSizeLimitIsTrouble) {
    TempDir dir;
    prepare(dir);
    std::string command = "ulimit -f 8 && exec '" STADIFF_CHECK_BINARY "'";
    for (const std::string& a : run_args) command += " " + a;
    harness::Result r = harness::run(
        {.args = {"-c", command}, .output = harness::Output::pipe, .cwd = dir.path(), .program = "/bin/bash"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "stadiff-check: plan.svg: cannot write: file too large\n");
    EXPECT_EQ(dir.read("plan.svg"), old_output);
    EXPECT_EQ(dir.read("out.csv"), complete().csv) << "the CSV fits";
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"SITE1.XYZ", "SITE2.XYZ", "out.csv", "plan.svg"}));
}

bool is_link(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool is_character_device(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// What an output name reaches. A device and the process's own standard
// output are written through; a symbolic link is followed, the file it
// names replaced and the link kept; an old file keeps its permissions.
TEST(OutputFiles, TargetsThatAreNoPlainNewFile) {
    TempDir dir;
    copy_examples(dir);
    ASSERT_EQ(::symlink("/dev/null", dir.path("null").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/self/fd/1", dir.path("stdout").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.path("sub").c_str(), 0755), 0);
    dir.write("sub/real.csv", old_output);
    ASSERT_EQ(::symlink("sub/real.csv", dir.path("link.csv").c_str()), 0);
    dir.write("private.svg", old_output);
    ASSERT_EQ(::chmod(dir.path("private.svg").c_str(), 0600), 0);
    const std::string csv = check(dir, {"--csv", "-", "SITE1", "SITE2"}).out;

    harness::Result r = check(dir, {"--csv", "./null", "--svg", "private.svg", "SITE1", "SITE2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(is_link(dir.path("null")));
    EXPECT_TRUE(is_character_device("/dev/null"));
    struct stat st;
    ASSERT_EQ(::stat(dir.path("private.svg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(dir.read("private.svg").substr(0, 5), "<?xml");

    r = harness::run({.args = {"--csv", "./stdout", "SITE1", "SITE2"}, .output = harness::Output::pipe,
                      .cwd = dir.path(), .program = STADIFF_CHECK_BINARY});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, csv.size()), csv) << "the CSV reached standard output, before the report";
    EXPECT_EQ(r.out.substr(csv.size()), check(dir, {"SITE1", "SITE2"}).out);
    EXPECT_TRUE(is_link(dir.path("stdout")));

    r = check(dir, {"--csv", "link.csv", "SITE1", "SITE2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(is_link(dir.path("link.csv")));
    EXPECT_EQ(dir.read("sub/real.csv"), csv);
    // A link to a file not there yet: the file is made, the link kept.
    ASSERT_EQ(::symlink("sub/new.csv", dir.path("new.csv").c_str()), 0);
    r = check(dir, {"--csv", "new.csv", "SITE1", "SITE2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(is_link(dir.path("new.csv")));
    EXPECT_EQ(dir.read("sub/new.csv"), csv);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("sub")), {}), 2);

    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(dir.path("device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // the null device
        r = check(dir, {"--svg", "device", "SITE1", "SITE2"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(is_character_device(dir.path("device")));
    }
    std::vector<std::string> left = {"SITE1.XYZ",   "SITE2.XYZ", "link.csv", "new.csv", "null",
                                     "private.svg", "stdout",    "sub"};
    if (::geteuid() == 0) left.insert(left.begin() + 2, "device");
    EXPECT_EQ(entries(dir), left);
}

// Start-up that fails (no null device for a closed standard input, no
// memory for the arguments) says so in the program's own words, status 2.
TEST(ExitStatus, StartUpFailuresAreTroubleInTheProgramsOwnWords) {
    TempDir dir;
    copy_examples(dir);
    harness::Result r = harness::run(
        {.args = {"-c", "exec /usr/bin/env LD_PRELOAD=" IO_FAULT_SHIM " IO_FAULT_FILE=/dev/null IO_FAULT_OP=open "
                        "IO_FAULT_CALL=1 IO_FAULT_ERRNO=2 '" STADIFF_CHECK_BINARY "' SITE1 SITE2 <&-"},
         .cwd = dir.path(), .program = "/bin/sh"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "stadiff-check: start-up: cannot open the null device for a closed standard stream\n");
    EXPECT_EQ(r.out, "");
    if (harness::sanitized) return;  // the sanitizer build cannot fail an allocation
    // 30 arguments: the start-up's argument list grows past 400 bytes, which
    // nothing the options keep does.
    std::vector<std::string> args = {"LD_PRELOAD=" ALLOC_FAULT_SHIM, "ALLOC_FAULT_AFTER_OPEN=", "ALLOC_FAULT_MIN=400",
                                     "ALLOC_FAULT_MAX=100000", STADIFF_CHECK_BINARY, "SITE1", "SITE2"};
    args.insert(args.end(), 28, "--list");
    r = harness::run({.args = args, .cwd = dir.path(), .program = "/usr/bin/env"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "stadiff-check: start-up: not enough memory to start\n");
}

// A name's control bytes are shown escaped: a message stays one line and
// sends the terminal no escape sequence.
TEST(ExitStatus, ControlBytesOfNamesAreShownEscaped) {
    TempDir dir;
    copy_examples(dir);
    harness::Result r = check(dir, {"A\nB\x1b[31m\t\x7f", "SITE2"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "stadiff-check: A\\nB\\x1b[31m\\t\\x7f: file not found, nor A\\nB\\x1b[31m\\t\\x7f.XYZ\n");
}

}  // namespace
}  // namespace check_e2e
