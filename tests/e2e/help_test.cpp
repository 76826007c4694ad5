// End-to-end tests of the two arguments that ask about the program itself:
// "--help" or "--version" as the only argument shows its text and ends the
// run with status 0, reading nothing and opening nothing; every other
// argument, and either of them beside another argument, is an answer of the
// blank report name.
#include "e2e/stadiff_e2e.h"

#ifndef STADIFF_VERSION
#error "the tests need the version of the build"
#endif

namespace e2e {
namespace {

using harness::TempDir;

const std::string usage_text =
    "Usage: stadiff [REPORT-FILE]...\n"
    "Compares two survey coordinate files (.XYZ): for every station of the second\n"
    "file that the first file also holds, it writes the differences of northing,\n"
    "easting and elevation, first file minus second, to a report file and to the\n"
    "console.\n"
    "\n"
    "It asks at the console for three names, one a line: the first and the second\n"
    "coordinate file, each without its extension (.XYZ is added), and the report\n"
    "file. An empty report name takes the next REPORT-FILE of the command line.\n"
    "\n"
    "In the folder of the examples (SITE1.XYZ, SITE2.XYZ, answers.txt):\n"
    "  stadiff                 then type SITE1, SITE2 and REPORT.TXT\n"
    "  stadiff < answers.txt   the same three answers from a file\n"
    "REPORT.TXT then holds the report that expected_report.txt shows.\n"
    "\n"
    "Exit status: 0 after \"Stop - Program terminated.\", 1 after a failure report\n"
    "on standard error.\n"
    "\n"
    "Only as the sole argument do --help and --version show this text or the\n"
    "version; a report file of that name is given as ./--help.\n"
    "The manual page: man stadiff (stadiff.txt beside stadiff.exe on Windows).\n"
    "stadiff-check answers tolerance questions on the same files.\n";

const std::string version_text = "stadiff " STADIFF_VERSION "\n";

TEST(Help, OnlyArgumentShowsTheUsageOrTheVersion) {
    struct Case {
        std::vector<std::string> args;
        const std::string& out;
    };
    const Case cases[] = {
        {{"--help"}, usage_text},
        {{"--version"}, version_text},
    };
    for (const Case& c : cases)
        for (const Mode& mode : every_mode) {
            SCOPED_TRACE(c.args.front() + " with " + std::to_string(c.args.size()) + " arguments, " + mode.name);
            TempDir dir;
            write_sample_files(dir);
            // The answers are there and stay unread: no report is written.
            const harness::Result r = run_stadiff(mode, dir, "A\nB\n\n", c.args);
            expect_outcome(r, c.out, "", 0);
            EXPECT_EQ(listing(dir), (std::vector<std::string>{"A.XYZ", "B.XYZ"}));
        }
}

// A failed write of the text is reported as a console write's, with status 1.
TEST(Help, UsageOnAFullDevice) {
    SKIP_UNDER_EMULATOR("needs /dev/full");
    harness::Invocation inv;
    inv.args = {"--help"};
    inv.stdout_path = "/dev/full";
    const harness::Result r = harness::run(inv);
    EXPECT_EQ(r.err, failure_report("F6422", "WRITE(CON)", "no space left on device"));
    EXPECT_EQ(r.exit_code, 1);
}

// Any other argument, and --help or --version beside another, names a report.
TEST(Help, OtherArgumentsAreAnswers) {
    struct Case {
        std::vector<std::string> args;
        std::string typed;  // after the two coordinate names
        std::string report;
    };
    const Case cases[] = {
        {{"./--help"}, "\n", "--help"},
        {{"nosuch/R", "--help"}, "\n\n", "--help"},
        {{"nosuch/R", "--version"}, "\n\n", "--version"},
        {{"--help", "R"}, "\n", "--help"},
        {{"--version", "--help"}, "\n", "--version"},
        {{"--HELP"}, "\n", "--HELP"},
        {{"-h"}, "\n", "-h"},
        {{"--vers"}, "\n", "--vers"},
        {{"--help=x"}, "\n", "--help=x"},
        // Not exactly "--help": the blanks around the answer are removed.
        {{" --help"}, "\n", "--help"},
    };
    for (const Case& c : cases)
        for (const Mode& mode : modes({file_mode, terminal_mode})) {
            SCOPED_TRACE("\"" + c.args.front() + "\" with " + std::to_string(c.args.size()) + " arguments, " +
                         mode.name);
            TempDir dir;
            write_sample_files(dir);
            const harness::Result r = run_stadiff(mode, dir, "A\nB\n" + c.typed, c.args);
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(dir.read(c.report), sample_report);
            EXPECT_EQ(listing(dir), (std::vector<std::string>{c.report, "A.XYZ", "B.XYZ"}));
        }
}

}  // namespace
}  // namespace e2e
