// End-to-end tests of device names: the report on the console, on the null
// device and on standard error; a coordinate file read from the console or
// the null device; and names that only look like devices, which are files.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "e2e/stadiff_e2e.h"

namespace e2e {
namespace {

using harness::TempDir;

class Devices : public ::testing::Test {
protected:
    void SetUp() override { write_sample_files(dir); }

    std::vector<std::string> left_behind(std::vector<std::string> more = {}) const {
        more.insert(more.end(), {"A.XYZ", "B.XYZ"});
        std::sort(more.begin(), more.end());
        return more;
    }

    TempDir dir;
};

TEST_F(Devices, ReportOnTheConsoleShowsEveryRecordTwice) {
    for (const char* name : {"CON", "con", "USER", "user", "con.XYZ", "CON.TXT", "  CON  "})
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::string(name) + ", " + mode.name);
            const harness::Result r = run_stadiff(mode, dir, std::string("A\nB\n") + name + "\n");
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report});
            s.header(field_a, field_b).header(field_a, field_b).lines({sample_line, sample_line});
            // Closing the report ends the console line: the stop adds no line end.
            s.close_console_unit();
            expect_outcome(r, s.after_stop(), "", 0);
            EXPECT_EQ(listing(dir), left_behind());
        }
}

TEST_F(Devices, ReportOnTheConsoleEndsWithOneLineEnd) {
    const harness::Result r = run_stadiff(file_mode, dir, "A\nB\nCON\n");
    EXPECT_TRUE(r.out.ends_with(" STATION  N(Y) DIFF.  E(X) DIFF.     Z DIFF.\r\n"
                                "STA1           .0123      -.0456       .0010\r\n"
                                "STA1           .0123      -.0456       .0010\r\n"
                                "Stop - Program terminated.\r\n"))
        << r.out;
}

TEST_F(Devices, ReportOnTheNullDeviceIsDiscarded) {
    for (const char* name : {"NUL", "nul", "NUL.XYZ", "Nul.txt"})
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::string(name) + ", " + mode.name);
            const harness::Result r = run_stadiff(mode, dir, std::string("A\nB\n") + name + "\n");
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
            expect_outcome(r, s.after_stop(), "", 0);
            EXPECT_EQ(listing(dir), left_behind());
        }
}

TEST_F(Devices, NullDeviceOnEveryUnitAtOnce) {
    const std::string nul = name_field("NUL.XYZ");
    for (const Mode& mode : console_modes) {
        SCOPED_TRACE(mode.name);
        const harness::Result r = run_stadiff(mode, dir, "NUL\nnul\nNUL\n");
        Screen s(one_connection(mode));
        s.banner().shows({Shown::first, Shown::second, Shown::report}).header(nul, name_field("nul.XYZ"));
        expect_outcome(r, s.after_stop(), "", 0);
        EXPECT_EQ(listing(dir), left_behind());
    }
}

TEST_F(Devices, NullDeviceAsTheFirstFileIsEmpty) {
    for (const Mode& mode : console_modes) {
        SCOPED_TRACE(mode.name);
        const harness::Result r = run_stadiff(mode, dir, "NUL\nB\nR\n");
        Screen s(one_connection(mode));
        s.banner().shows({Shown::first, Shown::second, Shown::report}).header(name_field("NUL.XYZ"), field_b);
        expect_outcome(r, s.after_stop(), "", 0);
        EXPECT_EQ(dir.read("R"), report_file(name_field("NUL.XYZ"), field_b, {}));
    }
}

// The null device is never the same file as another unit's: not when one
// unit has it by the device name and another by its path or a link to it.
TEST_F(Devices, NullDeviceNeverConflicts) {
    SKIP_UNDER_EMULATOR("names the Linux null device by its path");
    ASSERT_EQ(::symlink("/dev/null", dir.path("NULLINK").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.path("DN.XYZ").c_str()), 0);
    struct Case {
        std::string typed;
        std::string first, second;  // the fields as the header shows them
    };
    const Case cases[] = {
        {"NUL\nB\n/dev/null\n", "NUL.XYZ", "B.XYZ"},
        {"NUL\nB\nNULLINK\n", "NUL.XYZ", "B.XYZ"},
        {"NUL\nDN\nR\n", "NUL.XYZ", "DN.XYZ"},
        {"DN\nNUL\nnul\n", "DN.XYZ", "NUL.XYZ"},
        {"DN\nB\nNUL\n", "DN.XYZ", "B.XYZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const harness::Result r = run_stadiff(file_mode, dir, c.typed);
        Screen s(false);
        s.banner().shows({Shown::first, Shown::second, Shown::report}).header(name_field(c.first), name_field(c.second));
        expect_outcome(r, s.after_stop(), "", 0);
    }
}

// The sample report as a device receives it: its records as the console
// shows them, the last one ended by the close.
const std::string sample_report_on_a_device =
    "FILE A.XYZ                                                                   \r\n"
    "MINUS\r\n"
    "FILE B.XYZ                                                                   \r\n"
    "\r\n"
    " STATION  N(Y) DIFF.  E(X) DIFF.     Z DIFF.\r\n"
    "STA1           .0123      -.0456       .0010\r\n";

// Standard error takes the report as a device does.
TEST_F(Devices, ReportOnStandardError) {
    for (const char* name : {"ERR", "err"})
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::string(name) + ", " + mode.name);
            const harness::Result r = run_stadiff(mode, dir, std::string("A\nB\n") + name + "\n");
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
            expect_outcome(r, s.after_stop(), sample_report_on_a_device, 0);
            EXPECT_EQ(listing(dir), left_behind());
        }
}

// Names a device only without a folder in front, and with an extension only
// when the name does not begin with E, L or U: all of these are files.
TEST_F(Devices, NamesThatAreFiles) {
    ASSERT_EQ(::mkdir(dir.path("sub").c_str(), 0755), 0);
    const std::string sample = dir.read("A.XYZ");
    for (const char* file : {"ERR.XYZ", "err.XYZ", "LPT1.XYZ", "USER.XYZ", "LINE.XYZ", "sub/CON.XYZ", "NUL.XYZ"})
        ASSERT_TRUE(dir.write(file, sample));
    struct Case {
        std::string typed;  // the first name
        std::string field;  // as the header shows it
    };
    const Case cases[] = {{"ERR", "ERR.XYZ"},         {"err", "err.XYZ"},       {"LPT1", "LPT1.XYZ"},
                          {"USER", "USER.XYZ"},       {"LINE", "LINE.XYZ"},     {"sub/CON", "sub/CON.XYZ"},
                          {"./NUL", "./NUL.XYZ"}};
    for (const Case& c : cases)
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(c.typed + ", " + mode.name);
            ::unlink(dir.path("R").c_str());
            const harness::Result r = run_stadiff(mode, dir, c.typed + "\nB\nR\n");
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report});
            s.header(name_field(c.field), field_b).lines({sample_line});
            expect_outcome(r, s.after_stop(), "", 0);
            EXPECT_EQ(dir.read("R"), report_file(name_field(c.field), field_b, {sample_line}));
        }
}

TEST_F(Devices, ReportNamesThatAreFiles) {
    ASSERT_EQ(::mkdir(dir.path("sub").c_str(), 0755), 0);
    for (const char* name : {"ERR.XYZ", "LPT1.LST", "USER.TXT", "LINE.OUT", "./CON", "sub/NUL"})
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::string(name) + ", " + mode.name);
            ::unlink(dir.path(name).c_str());
            const harness::Result r = run_stadiff(mode, dir, std::string("A\nB\n") + name + "\n");
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(dir.read(name), sample_report);
        }
}

// Each printer and serial line name writes to its own device. The run has
// a mount namespace of its own in which /dev is a folder of plain files, so
// no real device is ever opened; the file behind the device holds the report.
TEST_F(Devices, EachPrinterAndSerialLineNameOpensItsOwnDevice) {
    SKIP_UNDER_EMULATOR("binds plain files over the Linux device paths");
    if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
    const std::vector<std::string> devices = {"lp0", "lp1", "lp2", "lp3", "ttyS0", "ttyS1", "ttyS2", "ttyS3"};
    struct Case {
        const char* name;
        const char* device;
    };
    const Case cases[] = {{"PRN", "lp0"},     {"LPT1", "lp0"},  {"LPT2", "lp1"},  {"LPT3", "lp2"},
                          {"lpt4", "lp3"},    {"COM1", "ttyS0"}, {"AUX", "ttyS0"}, {"LINE", "ttyS0"},
                          {"COM2", "ttyS1"},  {"COM3", "ttyS2"}, {"com4", "ttyS3"}, {"PRN.LST", "lp0"}};
    ASSERT_EQ(::mkdir(dir.path("dev").c_str(), 0755), 0);
    const std::string script = "mount --bind dev /dev || exit 99; exec '" STADIFF_BINARY "'";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& d : devices) ASSERT_TRUE(dir.write("dev/" + d, ""));
        harness::Invocation call = invocation(file_mode, dir, std::string("A\nB\n") + c.name + "\n");
        call.program = "/usr/bin/unshare";
        call.args = {"-m", "/bin/sh", "-c", script};
        const harness::Result r = harness::run(call);
        if (r.exit_code == 99) GTEST_SKIP() << "no mount namespace here: " << r.err;
        Screen s(false);
        s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
        expect_outcome(r, s.after_stop(), "", 0);
        for (const std::string& d : devices)
            EXPECT_EQ(dir.read("dev/" + d), d == c.device ? sample_report_on_a_device : "") << d;
    }
}

TEST_F(Devices, PrinterNameIsADeviceEvenWhenSuchAFileExists) {
    if (::access("/dev/lp0", F_OK) == 0) GTEST_SKIP() << "a printer device exists here";
    // The printer cannot be opened: the retry message, or the report prompt again.
    ASSERT_TRUE(dir.write("PRN.XYZ", dir.read("A.XYZ")));
    const harness::Result r = run_stadiff(file_mode, dir, "PRN\nA\nB\nLPT1\nprn.LST\nR\n");
    Screen s(false);
    s.banner().shows({Shown::first, Shown::retry, Shown::first, Shown::second, Shown::report, Shown::report,
                      Shown::report});
    s.header(field_a, field_b).lines({sample_line});
    expect_outcome(r, s.after_stop(), "", 0);
}

// The first coordinate file named CON: its records follow the three names on
// standard input, up to the end of the input.
const std::vector<std::string> console_file = {columns({{4, "3"}, {6, "JOB 17"}}), station_record("STA1"),
                                                columns({{4, "9"}}),
                                                coordinate_record("5000.0000", "3000.0123", "100.0010"),
                                                station_record("NOCOORD")};
const std::string console_records = file_of(console_file, "\n");

struct ConsoleFileCase {
    const char* label;
    std::string names;  // the typed names
    std::vector<Shown> shown;
    std::string field;  // the first name as the header shows it
    std::string records = console_records;
};

TEST_F(Devices, FirstFileFromTheConsole) {
    using enum Shown;
    // A file of the device's name is not read.
    ASSERT_TRUE(dir.write("CON.XYZ", coordinate_file({{"STA1", "1.0", "1.0", "1.0"}})));
    const ConsoleFileCase cases[] = {
        {"CON", "CON\nB\nR\n", {first, second, report}, "CON.XYZ"},
        {"lower case", "con\nB\nR\n", {first, second, report}, "con.XYZ"},
        {"blanks around", "  CON  \nB\nR\n", {first, second, report}, "  CON.XYZ"},
        {"the second file may not be the console too", "CON\nCON\nB\nR\n", {first, second, retry, second, report},
         "CON.XYZ"},
        {"the report may not be the console too", "CON\nB\nCON\nR\n", {first, second, report, report}, "CON.XYZ"},
        {"records with CR LF line ends", "CON\nB\nR\n", {first, second, report}, "CON.XYZ", file_of(console_file)},
        {"Ctrl-Z ends the records", "CON\nB\nR\n", {first, second, report}, "CON.XYZ",
         // Read on, the record after it would need a step back.
         console_records + "\x1a\r\n" + file_of({station_record("100")})},
    };
    for (const ConsoleFileCase& c : cases)
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            ::unlink(dir.path("R").c_str());
            const harness::Result r = run_stadiff(mode, dir, c.names + c.records);
            Screen s(one_connection(mode));
            s.banner().shows(c.shown).header(name_field(c.field), field_b);
            // The pass reads the console, and closing unit 1 ends the line.
            s.read().close_console_unit().lines({sample_line});
            expect_outcome(r, s.after_stop(), "", 0);
            EXPECT_EQ(dir.read("R"), report_file(name_field(c.field), field_b, {sample_line}));
        }
}

// The end of the console input ends the console file even where no field
// meets it: a Ctrl-Z right after the last field of a coordinate record, or a
// Ctrl-Z whose line end comes with the next 132-byte delivery. The waiting
// station is dropped, and nothing after the Ctrl-Z is read.
TEST_F(Devices, EndOfTheConsoleFileOutsideAField) {
    const std::string names = "CON\nB\nR\n";
    const std::string station = file_of({station_record("STA1")}, "\n");
    const std::string coordinates = coordinate_record("5000.0000", "3000.0123", "100.0010");
    const std::string after = file_of({station_record("STA1"), coordinates}, "\n");
    // Type 9 records fill the input up to the Ctrl-Z at byte 131.
    const std::size_t fill = 130 - names.size() - station.size();
    const std::string filler = file_of({columns({{4, "9"}, {6, std::string(fill - 6, 'F')}})}, "\n");
    struct Case {
        const char* label;
        std::string records;
        std::vector<Mode> modes;
    };
    const Case cases[] = {
        {"Ctrl-Z right after the fields", station + coordinates + "\x1a\r\n" + after, console_modes},
        {"Ctrl-Z CR at bytes 131 and 132, LF after them", station + filler + "\x1a\r\n" + after, redirected_modes},
    };
    ASSERT_EQ(names.size() + station.size() + filler.size(), 130u);
    for (const Case& c : cases)
        for (const Mode& mode : c.modes) {
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            ::unlink(dir.path("R").c_str());
            const harness::Result r = run_stadiff(mode, dir, names + c.records);
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report}).header(name_field("CON.XYZ"), field_b);
            s.read().close_console_unit();
            expect_outcome(r, s.after_stop(), "", 0);
            EXPECT_EQ(dir.read("R"), report_file(name_field("CON.XYZ"), field_b, {}));
        }
}

TEST_F(Devices, PipedRecordsArrivingInPiecesAreWhole) {
    harness::Invocation inv = invocation(pipe_mode, dir, "CON\nB\nR\n");
    inv.interact = [](harness::Session& s) {
        ASSERT_TRUE(s.wait_for(column_heading.substr(1)));
        for (std::size_t at = 0; at < console_records.size(); at += 7) {
            s.type(std::string_view(console_records).substr(at, 7));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    const harness::Result r = harness::run(inv);
    Screen s(false);
    s.banner().shows({Shown::first, Shown::second, Shown::report}).header(name_field("CON.XYZ"), field_b);
    s.read().close_console_unit().lines({sample_line});
    expect_outcome(r, s.after_stop(), "", 0);
}

TEST_F(Devices, SecondFileFromTheConsole) {
    dir.write("A.XYZ", coordinate_file({{"STA1", "5000.0000", "3000.0123", "100.0010"},
                                        {"STA2", "1000.5", "2000.5", "100.5"}}));
    const std::string records = file_of({station_record("STA1"), coordinate_record("5000.0456", "3000.0000", "100.0000"),
                                         station_record("STA2"), coordinate_record("1000.0", "2000.0", "100.0")},
                                        "\n");
    const std::string sta2 = " STA2           .5000       .5000       .5000";
    for (const Mode& mode : console_modes) {
        SCOPED_TRACE(mode.name);
        const harness::Result r = run_stadiff(mode, dir, "A\nCON\nR\n" + records);
        Screen s(one_connection(mode));
        s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, name_field("CON.XYZ"));
        s.read().read().lines({sample_line}).read().read().lines({sta2}).read();
        s.close_console_unit();
        expect_outcome(r, s.after_stop(), "", 0);
        EXPECT_TRUE(r.out.ends_with(sta2.substr(1) + "\r\nStop - Program terminated.\r\n")) << r.out;
        EXPECT_EQ(dir.read("R"), report_file(field_a, name_field("CON.XYZ"), {sample_line, sta2}));
    }
}

// A station record in the coordinate state needs a step back, which the
// console cannot do.
TEST_F(Devices, StepBackOnTheConsoleEndsTheRun) {
    const std::string records =
        file_of({station_record("STA1"), station_record("100"), coordinate_record("1.0", "1.0", "1.0")}, "\n");
    for (const char* name : {"CON", "con"})
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::string(name) + ", " + mode.name);
            ::unlink(dir.path("R").c_str());
            const harness::Result r = run_stadiff(mode, dir, std::string(name) + "\nB\nR\n" + records);
            const std::string field = name_field(std::string(name) + ".XYZ");
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field, field_b);
            s.read().close_console_unit();
            expect_outcome(r, s.after_failure(),
                           "\r\nrun-time error F6400: BACKSPACE(" + std::string(name) +
                               ")\r\n- cannot step back on the console or a device\r\n",
                           1);
            EXPECT_EQ(dir.read("R"), report_file(field, field_b, {}));
        }
}

}  // namespace
}  // namespace e2e
