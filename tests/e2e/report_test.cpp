// End-to-end tests of the report: its bytes, the choice and editing of each
// difference line, matching by name, a first file of more than 19000
// stations, an existing report cut at its first write, and report and
// coordinate names that the opens refuse, so that the prompt comes again.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/stadiff_e2e.h"

namespace e2e {
namespace {

using harness::TempDir;

// Runs the built program on small coordinate files in a temporary folder and compares the console
// output and the report with expected station lines, byte for byte. Most tests leave this to
// expect_report, which deletes R before the run, so several modes can share one folder. The tests
// that need an old R, other typed names or another folder call run_stadiff themselves. A Station
// lists easting before northing while the report prints northing first, so the two swap places
// between input and expected line. Under an emulator the terminal modes drop out, but file input
// stays, so the loops still run.
const std::vector<Mode> report_modes = modes({file_mode, terminal_mode});


TEST(Report, BytesOfEachLineKind) {
    // Column plan: blank, name in 2-9, blank, N(Y) in 11-21, blank, E(X) in
    // 23-33, blank, Z in 35-45.
    TempDir dir;
    // The 0.0 elevation of HORIZ and the 0.0 easting of ELEV count as missing, which is what
    // brings out the two shorter kinds of line.
    dir.write("A.XYZ", coordinate_file({{"FULL", "5000.0000", "3000.0123", "100.0010"},
                                        {"HORIZ", "1000.5", "2000.25", "0.0"},
                                        {"ELEV", "0.0", "2000.0", "100.125"}}));
    // For FULL the easting gives 5000.0000 - 5000.0456 = -.0456 in the E(X) column, and the
    // northing 3000.0123 - 3000.0000 = .0123 in the N(Y) column to its left.
    dir.write("B.XYZ", coordinate_file({{"FULL", "5000.0456", "3000.0000", "100.0000"},
                                        {"HORIZ", "1000.25", "2000.0", "100.0"},
                                        {"ELEV", "1000.0", "2000.0", "100.0"}}));
    const std::vector<std::string> lines = {
        " FULL           .0123      -.0456       .0010",
        " HORIZ          .2500       .2500",
        " ELEV                                   .1250",
    };
    for (const Mode& mode : report_modes) {
        SCOPED_TRACE(mode.name);
        expect_report(mode, dir, lines);
    }
    // Reads the report left by the last mode. The text is spelled out here because expect_report
    // takes its expected bytes from report_file, so a slip in that helper's idea of the layout
    // shows up against this literal.
    EXPECT_EQ(dir.read("R"),
              " FILE A.XYZ                                                                   \r\n"
              " MINUS\r\n"
              " FILE B.XYZ                                                                   \r\n"
              "\r\n"
              "  STATION  N(Y) DIFF.  E(X) DIFF.     Z DIFF.\r\n"
              " FULL           .0123      -.0456       .0010\r\n"
              " HORIZ          .2500       .2500\r\n"
              " ELEV                                   .1250\r\n");
}

// One pair of coordinate files and the station lines their comparison must give; an empty list of
// lines means a report of the header alone.
struct LineCase {
    const char* label;
    std::vector<Station> first, second;
    std::vector<std::string> lines;
};

// Differences as 11-character fields, the width checked_field insists on: six blanks and five
// characters here.
const std::string quarter = "      .2500";
const std::string half = "      .5000";
// Also expected for a small negative difference that rounds to nothing: 1000.0 - 1000.00003 must
// print without a minus sign.
const std::string zero = "      .0000";
// Stands both for a northing that is missing and for a number wider than 11 characters.
const std::string stars = "***********";

// Easting and elevation choose the kind of line; a missing northing only fills its own column with
// asterisks. Values of 0.0 and below stand for missing ones. A difference below -1.0E6 acts like a
// missing coordinate, as in 1000.0 - 1001000.5 = -1000000.5, but exactly -1000000.0 gives no line
// at all, so both sides of the limit are strict. On width, 1000000.0 - 0.0001 = 999999.9999 just
// fills the 11 characters, while 2000000.0000 and -123456.7000 need 12 and turn into asterisks.
const LineCase line_cases[] = {
    {"elevation missing in the second file: horizontal line",
     {{"H2", "1000.5", "2000.5", "100.0"}},
     {{"H2", "1000.25", "2000.25", "-3.5"}},
     {horizontal_line("H2", quarter, quarter)}},
    {"easting missing in the second file: elevation line",
     {{"V2", "1000.0", "2000.0", "100.5"}},
     {{"V2", "-1.0", "2000.0", "100.0"}},
     {elevation_line("V2", half)}},
    {"easting and elevation missing: no line",
     {{"X1", "0.0", "2000.5", "0.0"}},
     {{"X1", "1000.0", "2000.0", "100.0"}},
     {}},
    {"northing missing: asterisks in the N(Y) column",
     {{"N1", "1000.5", "0.0", "100.5"}},
     {{"N1", "1000.0", "2000.0", "100.0"}},
     {full_line("N1", stars, half, half)}},
    {"easting difference below -1.0E6: elevation line",
     {{"BIG1", "1000.0", "2000.0", "100.5"}},
     {{"BIG1", "1001000.5", "2000.0", "100.0"}},
     {elevation_line("BIG1", half)}},
    {"elevation difference below -1.0E6: horizontal line",
     {{"BIG2", "1000.5", "2000.5", "100.0"}},
     {{"BIG2", "1000.0", "2000.0", "1000100.5"}},
     {horizontal_line("BIG2", half, half)}},
    {"easting difference of exactly -1.0E6: no line",
     {{"EQ1", "1000.0", "2000.0", "100.5"}},
     {{"EQ1", "1001000.0", "2000.0", "100.0"}},
     {}},
    {"elevation difference of exactly -1.0E6: no line",
     {{"EQ2", "1000.5", "2000.0", "100.0"}},
     {{"EQ2", "1000.0", "2000.0", "1000100.0"}},
     {}},
    {"northing difference below -1.0E6 still gives the line",
     {{"FARN", "1000.5", "2000.0", "100.5"}},
     {{"FARN", "1000.0", "1002000.0", "100.0"}},
     {full_line("FARN", stars, half, half)}},
    {"a difference too wide for its field is asterisks",
     {{"WIDE", "2001000.0", "2000.0", "100.0"}, {"NEG", "1000.0", "2000.0", "100.0"}},
     {{"WIDE", "1000.0", "2000.0", "100.0"}, {"NEG", "124456.7", "2000.0", "100.0"}},
     {full_line("WIDE", zero, stars, zero), full_line("NEG", zero, stars, zero)}},
    {"the widest differences that fit",
     {{"W1", "1000000.0", "0.0001", "100.0"}},
     {{"W1", "0.0001", "100000.0", "100.0"}},
     {full_line("W1", "-99999.9999", "999999.9999", zero)}},
    {"rounding to four decimals",
     {{"T1", "1000.0", "2000.0", "109.99996"}},
     {{"T1", "1000.00003", "2000.00007", "100.0"}},
     {full_line("T1", "     -.0001", zero, "    10.0000")}},
    {"a station twice in the first file: the first one counts",
     {{"DUP", "1000.5", "2000.5", "100.5"}, {"DUP", "1000.25", "2000.25", "100.25"}},
     {{"DUP", "1000.0", "2000.0", "100.0"}},
     {full_line("DUP", half, half, half)}},
    {"a station twice in the second file: two lines in its order",
     {{"TWICE", "1000.5", "2000.5", "100.5"}},
     {{"TWICE", "1000.0", "2000.0", "100.0"}, {"TWICE", "1000.25", "2000.25", "100.25"}},
     {full_line("TWICE", half, half, half), full_line("TWICE", quarter, quarter, quarter)}},
    {"lines in the order of the second file",
     {{"P", "1000.5", "2000.5", "100.5"}, {"Q", "1000.25", "2000.25", "100.25"}},
     {{"Q", "1000.0", "2000.0", "100.0"}, {"P", "1000.0", "2000.0", "100.0"}},
     {full_line("Q", quarter, quarter, quarter), full_line("P", half, half, half)}},
    {"names differing in case or a blank do not match",
     {{"Sta1", "1000.5", "2000.5", "100.5"}, {"ST A1", "1000.5", "2000.5", "100.5"},
      {" STA1", "1000.5", "2000.5", "100.5"}},
     {{"STA1", "1000.0", "2000.0", "100.0"}, {"STA 1", "1000.0", "2000.0", "100.0"}},
     {}},
    {"trailing blanks of a name do not count",
     {{"STA1    ", "1000.5", "2000.5", "100.5"}},
     {{"STA1", "1000.0", "2000.0", "100.0"}},
     {full_line("STA1", half, half, half)}},
    {"stations in one file only: no line",
     {{"ONLY1", "1000.5", "2000.5", "100.5"}},
     {{"ONLY2", "1000.0", "2000.0", "100.0"}},
     {}},
};

TEST(Report, DifferenceLines) {
    for (const LineCase& c : line_cases) {
        // A new folder for each case, so no coordinate file or report carries over from the case
        // before.
        TempDir dir;
        dir.write("A.XYZ", coordinate_file(c.first));
        dir.write("B.XYZ", coordinate_file(c.second));
        for (const Mode& mode : report_modes) {
            // The label and the mode go into any failure message, since all cases fail from the
            // same lines of expect_report.
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            expect_report(mode, dir, c.lines);
        }
    }
}

TEST(Report, FirstFileOfMoreThan19000Stations) {
    // Station i of the first file has the easting i, so each line shows
    // which entry of the first file it was matched with.
    constexpr int count = 19500;
    std::vector<Station> first;
    for (int i = 1; i <= count; ++i) {
        // Adding 100000 keeps the leading zeros: 1 becomes 100001 and then S00001, and 19500
        // becomes S19500. All names so have six characters and fit the 8-character name column.
        std::string name = std::to_string(100000 + i).replace(0, 1, "S");
        first.push_back({name, std::to_string(i) + ".0", "2000.0", "100.0"});
    }
    // It is entry 19501; matching it would print 7.0 - 1.0 = 6.0000 where 19499.0000 is expected.
    first.push_back({"S19500", "7.0", "2000.0", "100.0"});  // a later twin is not used
    TempDir dir;
    dir.write("A.XYZ", coordinate_file(first));
    // The names take the last and first numbered stations, then the pair on either side of the
    // 19000 mark. S19501 is not in the first file and must give no line, although that file does
    // have 19501 entries.
    dir.write("B.XYZ", coordinate_file({{"S19500", "1.0", "2000.0", "100.0"},
                                        {"S00001", "1.0", "2000.0", "100.0"},
                                        {"S19000", "1.0", "2000.0", "100.0"},
                                        {"S19001", "1.0", "2000.0", "100.0"},
                                        {"S19501", "1.0", "2000.0", "100.0"}}));
    // Each easting difference is the station number less 1.0, so S19001 must show 19000.0000; a
    // match with a wrong entry would show another number.
    expect_report(file_mode, dir,
                  {full_line("S19500", zero, " 19499.0000", zero), full_line("S00001", zero, zero, zero),
                   full_line("S19000", zero, " 18999.0000", zero), full_line("S19001", zero, " 19000.0000", zero)});
}

TEST(Report, ManyLinesReachTheFileWhole) {
    // Far more than one 1024-byte block of the report file.
    std::vector<Station> first, second;
    std::vector<std::string> lines;
    // A full line takes 45 characters and CR LF, 47 bytes, and the header 217, so 300 lines make
    // 14317 bytes: 13 whole blocks and a last one of 1005 bytes. Both the block changes and the
    // final partial block are covered.
    for (int i = 1; i <= 300; ++i) {
        const std::string name = std::string("P").append(std::to_string(i));
        first.push_back({name, "1000.5", "2000.5", "100.5"});
        second.push_back({name, "1000.0", "2000.0", "100.0"});
        lines.push_back(full_line(name, half, half, half));
    }
    TempDir dir;
    dir.write("A.XYZ", coordinate_file(first));
    dir.write("B.XYZ", coordinate_file(second));
    // Pipe input is run here as well, which report_modes leaves out.
    for (const Mode& mode : console_modes) {
        SCOPED_TRACE(mode.name);
        expect_report(mode, dir, lines);
    }
}

// An existing report file longer than the new report holds exactly the new
// report afterwards: cut once, at the first write, and never again, also when
// the new report fills several 1024-byte blocks.
TEST(Report, ExistingLongerReportKeepsNothingOfItsOldContents) {
    std::vector<Station> first, second;
    std::vector<std::string> lines;
    // 60 lines give 60 * 47 + 217 = 3037 bytes, two whole blocks and 989 bytes of a third. With
    // fewer than 39 lines the report would no longer reach the third block.
    for (int i = 1; i <= 60; ++i) {
        const std::string name = "P" + std::to_string(i);
        first.push_back({name, "1000.5", "2000.5", "100.5"});
        second.push_back({name, "1000.0", "2000.0", "100.0"});
        lines.push_back(full_line(name, half, half, half));
    }
    struct Case {
        const char* label;
        std::vector<Station> first, second;
        std::vector<std::string> lines;
    } cases[] = {
        {"within one block", {{"STA1", "5000.0000", "3000.0123", "100.0010"}},
         {{"STA1", "5000.0456", "3000.0000", "100.0000"}}, {sample_line}},
        {"over three blocks, the last one part full", first, second, lines},
    };
    for (const Case& c : cases)
        for (const Mode& mode : report_modes) {
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            TempDir dir;
            dir.write("A.XYZ", coordinate_file(c.first));
            dir.write("B.XYZ", coordinate_file(c.second));
            const std::string report = report_file(field_a, field_b, c.lines);
            // The old file is 4002 bytes longer than the new report, so a missing cut leaves a
            // tail of x. The write is asserted because without the old file the test would pass
            // without proving anything.
            ASSERT_TRUE(dir.write("R", std::string(report.size() + 4000, 'x') + "\r\n"));
            // expect_report cannot be used here: it removes R before the run, and the old contents
            // are the point of the test.
            const harness::Result r = run_stadiff(mode, dir, "A\nB\nR\n");
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(dir.read("R"), report);
        }
}

// Names the opens refuse: the second coordinate file the same as the first,
// the report the same as a coordinate file, a folder as the report. A
// coordinate name brings the retry message, a report name the report prompt
// again.
struct RefusedCase {
    const char* label;
    std::string typed;
    // The prompts and messages in order. A retry entry is a message only and reads nothing, so the
    // other entries must match the number of typed lines.
    std::vector<Shown> shown;
    // The first name as the report header must show it; only a case that opens the first file
    // under another name sets it.
    std::string first_field = field_a;
};

TEST(Report, RefusedNamesAskAgain) {
    using enum Shown;
    TempDir dir;
    write_sample_files(dir);
    // This folder must exist for sub/../A to resolve to A, and it also serves as a refused report
    // name.
    ASSERT_EQ(::mkdir(dir.path("sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.path("folder.XYZ").c_str(), 0755), 0);
    // The hard link and the symbolic link both lead to A.XYZ, so sameness has to be found from the
    // file itself, not from the spelling of its name.
    ASSERT_EQ(::link(dir.path("A.XYZ").c_str(), dir.path("LINK.XYZ").c_str()), 0);
    ASSERT_EQ(::symlink("A.XYZ", dir.path("SYM.XYZ").c_str()), 0);
    // Coordinate names are typed without .XYZ, but report names are taken as they stand, hence
    // A.XYZ in the report cases. With SYM as the first file the header shows SYM.XYZ, the name
    // typed, not the file it leads to.
    const RefusedCase cases[] = {
        {"the first file again", "A\nA\nB\nR\n", {first, second, retry, second, report}},
        {"the first file under another path", "A\nsub/../A\n" + dir.path("A") + "\nB\nR\n",
         {first, second, retry, second, retry, second, report}},
        {"the first file through a hard link", "A\nLINK\nB\nR\n", {first, second, retry, second, report}},
        {"the first file through a symbolic link", "SYM\nA\nB\nR\n", {first, second, retry, second, report},
         name_field("SYM.XYZ")},
        {"a folder as a coordinate file", "folder\nA\nB\nR\n", {first, retry, first, second, report}},
        {"the report naming a coordinate file", "A\nB\nA.XYZ\n./B.XYZ\nLINK.XYZ\nR\n",
         {first, second, report, report, report, report}},
        {"a folder as the report", "A\nB\nsub\nfolder.XYZ\nR\n", {first, second, report, report, report}},
        {"the report in a folder that does not exist", "A\nB\nnone/R\nR\n", {first, second, report, report}},
    };
    // All runs share one folder, so R is removed before each, and a run that damaged A.XYZ or
    // B.XYZ would spoil the ones after it.
    for (const RefusedCase& c : cases)
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            ::unlink(dir.path("R").c_str());
            const harness::Result r = run_stadiff(mode, dir, c.typed);
            Screen s(one_connection(mode));
            // Every case ends up comparing the contents of A.XYZ with B.XYZ, directly or through a
            // link, so the one sample line fits them all.
            s.banner().shows(c.shown).header(c.first_field, field_b).lines({sample_line});
            expect_outcome(r, s.after_stop(), "", 0);
            EXPECT_EQ(dir.read("R"), report_file(c.first_field, field_b, {sample_line}));
            // Refused names must leave nothing behind, such as a folder called none. The list is
            // exact and in byte order, capitals first, so a new fixture file has to be added here
            // too.
            EXPECT_EQ(listing(dir),
                      (std::vector<std::string>{"A.XYZ", "B.XYZ", "LINK.XYZ", "R", "SYM.XYZ", "folder.XYZ", "sub"}));
        }
}

TEST(Report, ReportInAnotherFolder) {
    TempDir dir;
    write_sample_files(dir);
    ASSERT_EQ(::mkdir(dir.path("out").c_str(), 0755), 0);
    // The blanks around the typed name must not become part of the file name.
    const harness::Result r = run_stadiff(file_mode, dir, "A\nB\n  out/REPORT.TXT  \n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(dir.read("out/REPORT.TXT"), sample_report);
    // A created report is an ordinary file that its owner may read and write.
    struct stat st {};
    ASSERT_EQ(::stat(dir.path("out/REPORT.TXT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask drops the file type bits. 0644 is what a creation mode of 0666 leaves under that
    // umask.
    EXPECT_EQ(st.st_mode & 0777, 0644u);  // the harness runs the program with umask 022
}

}  // namespace
}  // namespace e2e
