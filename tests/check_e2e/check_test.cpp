// End-to-end tests of stadiff-check: every difference as STADIFF reports it
// (the examples and generated files), the report and its statistics, the
// CSV, the exit statuses, and output files that appear whole or not at all.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "check_e2e/check_e2e.h"
#include "harness/sanitized.h"

namespace check_e2e {
namespace {

using harness::TempDir;


// The report field STADIFF shows for a CSV value: 11 wide, no 0 before the
// point, asterisks for a missing value or one too wide.
std::string report_field(const std::string& value) {
    // An empty text is tested first because v[0] and the compare below need at least one
    // character.
    if (value.empty()) return std::string(11, '*');
    std::string v = value;
    // The zero to drop stands after the sign, if there is one: "-0.1875" has point 1 and becomes
    // "-.1875", padded below with 5 blanks to 11. "10.5" keeps its zero, since its first two
    // characters are "10" and not "0.".
    std::size_t point = v[0] == '-' ? 1 : 0;
    if (v.compare(point, 2, "0.") == 0) v.erase(point, 1);
    // The width is tested after the zero is gone, so a text of 12 characters that begins with "0."
    // still fits. The test also keeps the unsigned 11 - v.size() below from wrapping.
    if (v.size() > 11) return std::string(11, '*');
    return std::string(11 - v.size(), ' ') + v;
}

// The difference lines STADIFF writes for the compared rows, in order.
std::vector<std::string> expected_lines(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows) {
        // Stations in one file only, and later ones of a repeated name, have rows in the CSV but
        // no line among the expected ones.
        if (r.status != "compared") continue;
        // The name fills a column of 8. It must be no longer than that, as the subtraction is
        // unsigned and would wrap.
        std::string name = r.name + std::string(8 - r.name.size(), ' ');
        // dE and dZ alone choose the form of the line. An empty dN does not change the form; it
        // comes out as asterisks through report_field. A row with neither dE nor dZ gives no line
        // at all.
        if (!r.de.empty() && !r.dz.empty()) {
            out.push_back(" " + name + " " + report_field(r.dn) + " " + report_field(r.de) + " " + report_field(r.dz));
        } else if (!r.de.empty()) {
            // Without dZ the line ends after dE, with no asterisks and no trailing blanks.
            out.push_back(" " + name + " " + report_field(r.dn) + " " + report_field(r.de));
        } else if (!r.dz.empty()) {
            // Without dE the dN is left out too, even when the CSV has one. The 25 blanks take the
            // place of both fields and their separators, 1 + 11 + 1 + 11 + 1, so dZ stays in its
            // own column.
            out.push_back(" " + name + std::string(25, ' ') + report_field(r.dz));
        }
    }
    return out;
}

// Runs both programs on the same pair of names and compares STADIFF's report line by line with
// lines rebuilt from the CSV. It returns void because the ASSERT macros leave by a plain return.
// They leave only this function, so a caller goes on to its next pair after a failure.
void expect_agreement(const TempDir& dir, const std::string& first, const std::string& second) {
    harness::Result report = stadiff(dir, first, second, "REPORT.TXT");
    ASSERT_EQ(report.exit_code, 0) << report.err;
    std::vector<std::string> written = lines(dir.read("REPORT.TXT"), "\r\n");
    // The erase below needs five lines to be there; a shorter report fails here instead of running
    // past the end of the vector.
    ASSERT_GE(written.size(), 5u);
    // What precedes the difference lines takes five lines and is not compared.
    written.erase(written.begin(), written.begin() + 5);

    // "-" sends the CSV to standard output in place of a file. No tolerance is given, so
    // differences of any size still end in status 0.
    harness::Result csv = check(dir, {"--csv", "-", first, second});
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    std::vector<std::string> expected = expected_lines(csv_rows(csv.out));
    // Equal counts come first: they catch a line too many or too few on either side and keep both
    // indexes of the loop in range.
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "line " << i;
}

// The names are given without .XYZ, so both programs must also find the files by adding it.
TEST(Agreement, EveryDifferenceIsTheOneOfStadiffsReport) {
    TempDir dir;
    copy_examples(dir);
    {
        SCOPED_TRACE("examples");
        expect_agreement(dir, "SITE1", "SITE2");
    }
    // Fixed seeds give the same files at every run, so a failure can be repeated from the seed in
    // the trace. Each round overwrites G1.XYZ, G2.XYZ and REPORT.TXT.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("generated, seed " + std::to_string(seed));
        Pair p = generated_pair(seed, 3000);
        dir.write("G1.XYZ", p.first);
        dir.write("G2.XYZ", p.second);
        expect_agreement(dir, "G1", "G2");
    }
}

TEST(Report, TheExamplesWithTolerances) {
    TempDir dir;
    copy_examples(dir);
    // Status 1 says that the comparison worked and that some station lies beyond the tolerance;
    // trouble is status 2.
    harness::Result r = check(dir, {"-t", "0.01", "SITE1", "SITE2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    // EXAMPLES_DIR must be a string literal, as it is joined to the rest of the path by the
    // compiler. The whole report is compared, so any change of its wording or layout needs the
    // expected file changed with it.
    std::string expected = read_file(EXAMPLES_DIR "/expected_check_report.txt");
    EXPECT_EQ(r.out, expected);
}

// S3 has no elevation in FIRST; the values are worked out by hand.
const std::vector<Written> three_first = {
    {"S1", "1000.0000", "2000.0000", "100.0000"},
    {"S2", "1000.0000", "2000.0000", "100.0000"},
    {"S3", "1000.0000", "2000.0000", "0.0000"},
};
// Differences are FIRST minus SECOND, and the fields stand as E, N, Z. S1 has dE 0.0100, dN
// -0.0200, dZ -0.0050; S2 has -0.0300, 0.0400, 0.0100; S3 has 0, -0.0100 and no dZ. The horizontal
// distances are 0.0224, 0.0500 and 0.0100. Several tests below rest on these numbers.
const std::vector<Written> three_second = {
    {"S1", "999.9900", "2000.0200", "100.0050"},
    {"S2", "1000.0300", "1999.9600", "99.9900"},
    {"S3", "1000.0000", "2000.0100", "5.0000"},
};

// For N the sum is -0.02 + 0.04 - 0.01 = 0.01, so the mean is 0.0033. The standard deviation
// divides by the count less one, sqrt(0.002067 / 2) = 0.0321, while the RMS divides by the count,
// sqrt(0.0021 / 3) = 0.0265. The largest is chosen by size and keeps its sign, as -0.0300 for E. Z
// counts 2 because S3 has no elevation in FIRST.
TEST(Report, StatisticsPerComponent) {
    TempDir dir;
    write_files(dir, three_first, three_second);
    harness::Result r = check(dir, {"A", "B"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("  component      count        mean     std dev         RMS     largest  station\n"
                         "  N(Y)               3      0.0033      0.0321      0.0265      0.0400  S2\n"
                         "  E(X)               3     -0.0067      0.0208      0.0183     -0.0300  S2\n"
                         "  Z                  2      0.0025      0.0106      0.0079      0.0100  S2\n"
                         "  horizontal         3      0.0275      0.0205      0.0322      0.0500  S2\n"),
              std::string::npos)
        << r.out;
    // Without tolerances no station can be beyond one, so the report has no such section and the
    // status is 0 above.
    EXPECT_NE(r.out.find("Tolerances: none given\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Beyond"), std::string::npos);
}

// With one value the divisor of the standard deviation, the count less one, would be 0, so a dash
// stands there. The only elevation of FIRST is 0.0000, which counts as missing, so Z has count 0
// and dashes throughout.
TEST(Report, ASingleStation) {
    TempDir dir;
    write_files(dir, {{"ONE", "1000.0000", "2000.0000", "0.0000"}},
                {{"ONE", "1000.1000", "1999.8000", "100.0000"}});
    harness::Result r = check(dir, {"A", "B"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("  N(Y)               1      0.2000           -      0.2000      0.2000  ONE\n"
                         "  E(X)               1     -0.1000           -      0.1000     -0.1000  ONE\n"
                         "  Z                  0           -           -           -           -\n"
                         "  horizontal         1      0.2236           -      0.2236      0.2236  ONE\n"),
              std::string::npos)
        << r.out;
    // The distance is sqrt(0.2² + 0.1²) = 0.223607, a little over 0.2236. That it is not beyond
    // shows that the comparison is made at the 4 decimals the report prints. Options are also
    // accepted after the file names here.
    r = check(dir, {"A", "B", "-t", "0.2236"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Beyond tolerance: 0 stations\n"), std::string::npos) << r.out;
}

TEST(Report, BeyondToleranceLargestFirstAndWhatIsBroken) {
    TempDir dir;
    write_files(dir, three_first, three_second);
    // The two tolerances are given in both spellings, as a separate argument and with "=". S3
    // stays within them: its horizontal 0.0100 is under 0.02 and it has no dZ.
    harness::Result r = check(dir, {"--horizontal", "0.02", "--vertical=0.006", "A", "B"});
    EXPECT_EQ(r.exit_code, 1);
    // S1 breaks only the horizontal limit, 0.0224 against 0.02, as its dZ of 0.0050 is under
    // 0.006. S2 breaks both and, with the larger distance, comes first although it is second in
    // the file.
    EXPECT_NE(r.out.find("Tolerances: horizontal 0.0200 m, vertical 0.0060 m\n"
                         "Beyond tolerance: 2 stations, largest first\n"
                         "  station          N(Y)        E(X)           Z  horizontal  beyond\n"
                         "  S2            0.0400     -0.0300      0.0100      0.0500  horizontal+vertical\n"
                         "  S1           -0.0200      0.0100     -0.0050      0.0224  horizontal\n"),
              std::string::npos)
        << r.out;
    // The limit itself is allowed: S2's distance is exactly 0.0500, the largest of the three.
    EXPECT_EQ(check(dir, {"-t", "0.05", "A", "B"}).exit_code, 0) << "0.05 is not beyond 0.05";

    // Without its E or its N a station has no horizontal distance.
    TempDir partial;
    // A coordinate of 0.0000 counts as missing. NOE therefore has only dN 0.0100 and dZ 0.0200,
    // and NON only dE -0.0100 and dZ 0.0300.
    write_files(partial, {{"NOE", "0.0000", "2000.0000", "100.0200"}, {"NON", "1000.0000", "0.0000", "100.0300"}},
                {{"NOE", "1000.0000", "1999.9900", "100.0000"}, {"NON", "1000.0100", "2000.0000", "100.0000"}});
    r = check(partial, {"-t", "0.01", "A", "B"});
    EXPECT_EQ(r.exit_code, 1);
    // -t sets both limits, but only the vertical one can be broken here. With no distance to sort
    // by, the larger dZ puts NON before NOE, against their order in the files.
    EXPECT_NE(r.out.find("  station          N(Y)        E(X)           Z  horizontal  beyond\n"
                         "  NON                -     -0.0100      0.0300           -  vertical\n"
                         "  NOE           0.0100           -      0.0200           -  vertical\n"),
              std::string::npos)
        << r.out;
}

// One name more than 20 is cut, and gets the note; exactly 20 are all shown,
// without it.
TEST(Report, UnmatchedNamesTheFirst20OrAll) {
    // The two lists share no name, so nothing is compared. They hold F0 to F20, which is 21 names,
    // and S0 to S19, which is 20, one on each side of the limit.
    std::vector<Written> first, second;
    for (int i = 0; i < 21; ++i) first.push_back({"F" + std::to_string(i), "1.0", "2.0", "3.0"});
    for (int i = 0; i < 20; ++i) second.push_back({"S" + std::to_string(i), "1.0", "2.0", "3.0"});
    TempDir dir;
    write_files(dir, first, second);
    harness::Result r = check(dir, {"A", "B"});
    EXPECT_EQ(r.exit_code, 1) << "nothing compared";
    EXPECT_NE(r.out.find("Only in FIRST: 21 (the first 20; --list shows all)\n  F0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  F19\nOnly in SECOND: 20\n  S0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  S18\n  S19\n"), std::string::npos) << r.out;
    // F20 is the 21st name, the one cut. No other name contains its text, so a plain search is
    // enough.
    EXPECT_EQ(r.out.find("F20"), std::string::npos);
    r = check(dir, {"--list", "A", "B"});
    EXPECT_NE(r.out.find("Only in FIRST: 21\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  F19\n  F20\nOnly in SECOND: 20\n"), std::string::npos) << r.out;
}

// Counts the rows of the shipped examples by status, then checks three of them character by
// character, one for each of three kinds.
TEST(Csv, OneRowPerStationOfEitherFile) {
    TempDir dir;
    copy_examples(dir);
    harness::Result r = check(dir, {"-t", "0.01", "--csv", "site.csv", "SITE1", "SITE2"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::string csv = dir.read("site.csv");
    // The + 2 takes the CR LF into the compared text, so the line end of the heading is checked
    // too.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n") + 2),
              "name,status,dN,dE,dZ,horizontal,beyond,first_E,first_N,first_Z,second_E,second_N,second_Z\r\n");
    std::vector<Row> rows = csv_rows(csv);
    // The 48 rows of SECOND are the 46 compared and the 2 only there. The 3 others are the 2 only
    // in FIRST and the 1 not compared.
    ASSERT_EQ(rows.size(), 48u + 3u) << "all of SECOND, then what FIRST has that is not compared";
    std::size_t compared = 0, only_second = 0, only_first = 0, not_compared = 0, beyond = 0;
    for (const Row& row : rows) {
        // A comparison adds 1 when true and 0 when false.
        compared += row.status == "compared";
        only_second += row.status == "only-second";
        only_first += row.status == "only-first";
        not_compared += row.status == "not-compared";
        beyond += !row.beyond.empty();
    }
    EXPECT_EQ(compared, 46u);
    EXPECT_EQ(only_second, 2u);
    EXPECT_EQ(only_first, 2u);
    EXPECT_EQ(not_compared, 1u) << "the later T4 of FIRST: only the first station of a name is compared";
    EXPECT_EQ(beyond, 17u);
    EXPECT_EQ(rows.back().status, "only-first") << "FIRST's rows in its order";
    // Each row carries the station's coordinates in both files, as written there.
    std::vector<std::string> all = lines(csv, "\r\n");
    // The differences stand as dN, dE but the coordinates as E, N. For MH2 dE is 512497.9318 -
    // 512497.6198 = 0.3120 and dN is 4203308.4833 - 4203308.6708 = -0.1875. A station in one file
    // only leaves empty the differences and the coordinates of the other file, and the commas
    // remain.
    for (const char* row : {"MH2,compared,-0.1875,0.3120,0.0460,0.3640,horizontal+vertical,512497.9318,4203308.4833,105.1403,"
                            "512497.6198,4203308.6708,105.0943",
                            "131,only-second,,,,,,,,,512598.6675,4203218.7578,105.7319",
                            "103,only-first,,,,,,512610.6846,4203204.7410,108.2764,,,"}) {
        EXPECT_NE(std::find(all.begin(), all.end(), row), all.end()) << row;
    }
    EXPECT_EQ(dir.exists("."), true);
    // No temporary file may outlast a run that succeeded.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().extension() == ".tmp", false) << entry.path();
    }
}

// A message that ends in a line end is the whole of standard error; the
// others are its beginning, the platform's reason following.
TEST(ExitStatus, TroubleIs2WithOneMessageInTheProgramsOwnForm) {
    TempDir dir;
    write_files(dir, three_first, three_second);
    // FOLDER.XYZ is reached both by its full name and by adding .XYZ to FOLDER. DIR has no file
    // DIR.XYZ beside it to fall back on.
    ASSERT_EQ(::mkdir(dir.path("FOLDER.XYZ").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.path("DIR").c_str(), 0755), 0);
    // A link to itself and a pair of links to each other: following any of them fails with an
    // error other than "no such file", so the program cannot rule out that the output is one of
    // its inputs.
    ASSERT_EQ(::symlink("LOOP.csv", dir.path("LOOP.csv").c_str()), 0);
    ASSERT_EQ(::symlink("LOOP2.svg", dir.path("LOOP1.svg").c_str()), 0);
    ASSERT_EQ(::symlink("LOOP1.svg", dir.path("LOOP2.svg").c_str()), 0);
    const std::string tell = ": cannot tell whether it is one of the coordinate files: ";
    const std::string try_help = "Try 'stadiff-check --help' for more information.\n";
    // Names too long to open; the second one's message outgrows any buffer of 4 KB.
    const std::string long_name(260, 'L'), huge_name(5000, 'H');
    // Each case is one command line and its message. A new case with a message given only in part
    // must not end it in a line end, or the whole of standard error is compared.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"A"}, "stadiff-check: usage: two coordinate files are needed, FIRST and SECOND\n" + try_help},
        {{"--nonsense", "A", "B"}, "stadiff-check: --nonsense: unknown"},
        {{"-t", "x", "A", "B"}, "stadiff-check: -t: 'x' is not a number of metres, 0 or more\n" + try_help},
        {{"A", "MISSING"}, "stadiff-check: MISSING: file not found, nor MISSING.XYZ\n"},
        {{"MISSING.XYZ", "B"}, "stadiff-check: MISSING.XYZ: file not found, nor MISSING.XYZ.XYZ\n"},
        {{"A", ""}, "stadiff-check: '': empty file name\n"},
        {{"A", "FOLDER"}, "stadiff-check: FOLDER.XYZ: is a folder\n"},
        {{"A", "DIR"}, "stadiff-check: DIR: is a folder\n"},
        {{"FOLDER.XYZ", "B"}, "stadiff-check: FOLDER.XYZ: is a folder\n"},
        {{"A", long_name}, "stadiff-check: " + long_name + ": file name longer than 259 characters\n"},
        {{huge_name, "B"}, "stadiff-check: " + huge_name + ": file name longer than 259 characters\n"},
        {{"A", "B", "--csv", "no/such/folder/x.csv"}, "stadiff-check: no/such/folder/x.csv: cannot write: "},
        {{"A", "B", "--svg", "FOLDER.XYZ"}, "stadiff-check: FOLDER.XYZ: cannot write: "},
        {{"A", "B", "--csv", "B.XYZ"}, "stadiff-check: B.XYZ: is one of the coordinate files; not replaced\n"},
        {{"A", "B", "--csv", "./A.XYZ"}, "stadiff-check: ./A.XYZ: is one of the coordinate files; not replaced\n"},
        {{"A", "B", "--svg", "A.XYZ"}, "stadiff-check: A.XYZ: is one of the coordinate files; not replaced\n"},
        {{"A", "B", "--svg", "./B.XYZ"}, "stadiff-check: ./B.XYZ: is one of the coordinate files; not replaced\n"},
        // A look that fails other than with nothing there tells nothing.
        {{"A", "B", "--csv", "LOOP.csv"}, "stadiff-check: LOOP.csv" + tell + "too many levels of symbolic links\n"},
        {{"A", "B", "--svg", "LOOP1.svg"}, "stadiff-check: LOOP1.svg" + tell + "too many levels of symbolic links\n"},
        {{"A", "B", "--svg", "A.XYZ/plan.svg"}, "stadiff-check: A.XYZ/plan.svg" + tell + "not a directory\n"},
    };
    // Kept to show that an output refused because it names a coordinate file has not emptied or
    // changed that file.
    std::string first_before = dir.read("A.XYZ"), second_before = dir.read("B.XYZ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 100));
        harness::Result r = check(dir, c.args);
        EXPECT_EQ(r.exit_code, 2);
        if (c.message.back() == '\n') {
            EXPECT_EQ(r.err, c.message);
        } else {
            EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
        }
        // This is the wording of the undefined behaviour sanitizer. In the cases that compare only
        // the beginning of standard error, its report could otherwise pass unnoticed.
        EXPECT_EQ(r.err.find("run-time error"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(dir.read("A.XYZ"), first_before);
    EXPECT_EQ(dir.read("B.XYZ"), second_before);
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
        (void)entry;
    }
    // The 7 are A.XYZ, B.XYZ, FOLDER.XYZ, DIR and the three links. Any output or temporary file
    // would raise the count.
    EXPECT_EQ(entries, 7u) << "nothing left behind";
    // is_symlink looks at the link itself, so a file renamed over it would show here.
    for (const char* link : {"LOOP.csv", "LOOP1.svg", "LOOP2.svg"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path(link))) << link << " kept as a link";
    }
}

// A folder is no coordinate file: the name is tried with .XYZ as for none.
TEST(ExitStatus, AFolderBesideItsFileIsPassedOver) {
    TempDir dir;
    write_files(dir, three_first, three_second);
    // The folder B stands beside the file B.XYZ. In the test above, DIR without such a file is an
    // error instead.
    ASSERT_EQ(::mkdir(dir.path("B").c_str(), 0755), 0);
    harness::Result r = check(dir, {"A", "B"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("SECOND  B.XYZ\n"), std::string::npos) << r.out;
}

// --help and --version are the whole run, with the coordinate files given
// or not: the text, status 0, nothing on standard error, no file written.
TEST(ExitStatus, HelpAndVersionAreTheWholeRun) {
    TempDir dir;
    write_files(dir, three_first, three_second);
    const std::string usage = "Usage: stadiff-check [OPTIONS] FIRST SECOND\n";
    const std::string version = "stadiff-check " STADIFF_VERSION "\n";
    // Some cases also name an output file, which must not be made. The options are tried before,
    // after and without the file names.
    const struct {
        std::vector<std::string> args;
        std::string text;
        bool whole;  // false: the help's first line
    } cases[] = {
        {{"--help"}, usage, false}, {{"-h"}, usage, false}, {{"A", "B", "--help", "--csv", "x.csv"}, usage, false},
        {{"--version"}, version, true}, {{"-V"}, version, true}, {{"--svg", "x.svg", "-V", "A", "B"}, version, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        harness::Result r = check(dir, c.args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        if (c.whole) {
            EXPECT_EQ(r.out, c.text);
        } else {
            // The help is checked by its first line, the line of one option and its final line
            // end, so its other text may change freely.
            EXPECT_EQ(r.out.substr(0, c.text.size()), c.text);
            EXPECT_NE(r.out.find("\n  -h, --help "), std::string::npos) << r.out;
            EXPECT_EQ(r.out.back(), '\n');
        }
        EXPECT_EQ(r.out.find("FIRST   "), std::string::npos) << "no comparison";
        // Only A.XYZ and B.XYZ are there, so neither x.csv nor x.svg was written. The {} is a
        // default iterator, which marks the end of the folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    }
}

TEST(ExitStatus, AReadFailureOfTheReaderIsTroubleToo) {
    // A station record after a station record whose name reads as a number
    // makes the reader step back, which the console cannot.
    TempDir dir;
    dir.write("B.XYZ", coordinate_file(three_second));
    // CON stands for the console, so FIRST comes from standard input and no file of that name is
    // made. The second record has the name 100, which reads as a number.
    harness::Result r = harness::run({.args = {"CON", "B"}, .stdin_bytes = "   1 S1\r\n   1 100\r\n",
                                      .cwd = dir.path(), .program = STADIFF_CHECK_BINARY});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "stadiff-check: CON: cannot step back on the console or a device\n");
    EXPECT_EQ(r.out, "");
}

TEST(ExitStatus, AFullStandardOutputIsTrouble) {
    TempDir dir;
    write_files(dir, three_first, three_second);
    // /dev/full opens like any file but fails every write for lack of space. The report and the
    // CSV sent to "-" are both tried, as each goes to standard output.
    for (std::vector<std::string> args : {std::vector<std::string>{"A", "B"}, {"--csv", "-", "A", "B"}}) {
        harness::Result r = harness::run(
            {.args = args, .stdout_path = "/dev/full", .cwd = dir.path(), .program = STADIFF_CHECK_BINARY});
        EXPECT_EQ(r.exit_code, 2) << args[0];
        // rfind with position 0 matches at the beginning only, so this means "starts with"; the
        // reason that follows is left open.
        EXPECT_EQ(r.err.rfind("stadiff-check: standard output: cannot write", 0), 0u) << r.err;
    }
}

TEST(ExitStatus, AFileThatKeepsFailingToBeReadIsTrouble) {
    // The reads of SECOND fail for good after its first records, as on a
    // removed stick.
    TempDir dir;
    write_files(dir, three_first, three_second);
    // env sets the variables and then becomes the program, so the shim is loaded into
    // stadiff-check without changing the environment of the test itself. Error 5 is EIO on Linux,
    // an input/output error.
    harness::Result r = harness::run({.args = {"LD_PRELOAD=" IO_FAULT_SHIM, "IO_FAULT_FILE=B.XYZ", "IO_FAULT_OP=read",
                                               "IO_FAULT_AFTER=40", "IO_FAULT_ERRNO=5", STADIFF_CHECK_BINARY, "A", "B"},
                                      .cwd = dir.path(), .program = "/usr/bin/env"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err.rfind("stadiff-check: B.XYZ: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("run-time error"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// Memory runs out at a chosen moment: trouble, in the program's own words,
// never an abort, and no file left behind, not even a hidden temporary one.
TEST(ExitStatus, NoMemoryIsTrouble) {
    if (harness::sanitized) GTEST_SKIP() << "the sanitizer build cannot fail an allocation";
    // 296 + 4 makes 300 characters, which goes with the "300" given as the smallest size to fail
    // in the first two cases. Change the one and the other must follow.
    const std::string long_csv = std::string(296, 'c') + ".csv";
    struct Case {
        const char* when;
        const char* after_open;  // the shim's marker: empty for the start
        const char* min;
        std::vector<std::string> args;
        const char* err;
        bool streams = false;  // the C library's streams run out too
    } cases[] = {
        {"at the copy of a long CSV name among the options", "", "300", {"--csv", long_csv, "A.XYZ", "B.XYZ"},
         "stadiff-check: command line: not enough memory\n"},
        {"at the copy of a long CSV name after both files are read", "B.XYZ", "300",
         {"--csv", long_csv, "A.XYZ", "B.XYZ"}, "stadiff-check: comparison: not enough memory\n"},
        {"as the stream of the plan view's new temporary file is opened", "*.tmp", "0",
         {"--svg", "plan.svg", "A.XYZ", "B.XYZ"}, "stadiff-check: comparison: not enough memory\n", true},
    };
    // Each case has a folder of its own, so the count of 2 files at the end holds for it alone.
    for (const Case& c : cases) {
        TempDir dir;
        write_files(dir, three_first, three_second);
        // The assignments must come before the program's path: env takes the first argument
        // without "=" as the program to run, and the rest as its arguments.
        std::vector<std::string> args = {"LD_PRELOAD=" ALLOC_FAULT_SHIM, std::string("ALLOC_FAULT_AFTER_OPEN=") + c.after_open,
                                         std::string("ALLOC_FAULT_MIN=") + c.min, "ALLOC_FAULT_MAX=100000",
                                         std::string("ALLOC_FAULT_STREAMS=") + (c.streams ? "1" : "0"),
                                         STADIFF_CHECK_BINARY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        harness::Result r = harness::run({.args = args, .cwd = dir.path(), .program = "/usr/bin/env"});
        // An exception that nobody catches would end in abort, which shows as a signal and not as
        // an exit status.
        EXPECT_EQ(r.signal, 0) << c.when;
        EXPECT_EQ(r.exit_code, 2) << c.when;
        EXPECT_EQ(r.err, c.err) << c.when;
        EXPECT_EQ(r.out, "") << c.when;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << c.when;
    }
    // From the making of an output's temporary file to its rename nothing
    // takes memory, so none can run out while the plan view is written: it
    // is complete, and no temporary file stays behind.
    TempDir dir;
    write_files(dir, three_first, three_second);
    // The failures start at the same moment as in the last case above, but the streams are not
    // made to fail, so the run must succeed.
    harness::Result r = harness::run({.args = {"LD_PRELOAD=" ALLOC_FAULT_SHIM, "ALLOC_FAULT_AFTER_OPEN=*.tmp",
                                               "ALLOC_FAULT_MIN=0", "ALLOC_FAULT_MAX=100000", STADIFF_CHECK_BINARY,
                                               "--svg", "plan.svg", "--csv", "-", "A.XYZ", "B.XYZ"},
                                      .cwd = dir.path(), .program = "/usr/bin/env"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(dir.path("plan.svg")).substr(0, 5), "<?xml");
    // The coordinate files and plan.svg; the CSV went to standard output.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(OutputFiles, AnUnwritableFolderLeavesNothingBehind) {
    TempDir dir;
    write_files(dir, three_first, three_second);
    std::string locked = dir.path("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    harness::Invocation inv{.args = {"A", "B", "--csv", "locked/x.csv", "--svg", "locked/x.svg"},
                            .cwd = dir.path(), .program = STADIFF_CHECK_BINARY};
    // Permission bits do not bind root, so chmod would not stop the write. As another user the run
    // is refused by the mode 0755 alone, since root made the folder and only its owner may write
    // there.
    if (::geteuid() == 0) {
        // Root writes anywhere: the run is another user's, in a folder of its own.
        ASSERT_TRUE(dir.give_to(65534, 65534));
        inv.as_user = 65534;
        inv.as_group = 65534;
    } else {
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    }
    harness::Result r = harness::run(inv);
    EXPECT_EQ(r.exit_code, 2);
    // Both outputs are impossible, and the message names the CSV first.
    EXPECT_EQ(r.err.rfind("stadiff-check: locked/x.csv: cannot write: permission denied\n", 0), 0u) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(locked));
    ::chmod(locked.c_str(), 0755);
}

// Each output fills a 16 KiB file system of its own, mounted in a mount
// namespace of the run: the reason is the full disk, and nothing is left on it.
TEST(OutputFiles, AFullDiskIsReportedAsOne) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    // The CSV must outgrow the 16 KiB. Its 13 columns cost at least 12 commas and a line end, 14
    // bytes a row, so some 3000 rows take over 40,000 bytes before any value.
    Pair p = generated_pair(4, 3000);
    dir.write("G1.XYZ", p.first);
    dir.write("G2.XYZ", p.second);
    ASSERT_EQ(::mkdir(dir.path("small").c_str(), 0755), 0);
    for (std::string option : {"--csv", "--svg"}) {
        SCOPED_TRACE(option);
        // 99 sets a failed mount apart from the statuses of the program. The status is saved in rc
        // before ls runs, which would replace it. ls -A also lists hidden files, so a temporary
        // one left behind would appear in r.out.
        std::string script = "mount -t tmpfs -o size=16k tmpfs small || exit 99; '" STADIFF_CHECK_BINARY "' G1 G2 " +
                             option + " small/out; rc=$?; ls -A small; exit $rc";
        // The mount exists only inside the namespace that unshare -m makes. That is why the
        // listing is done by the script and not by the test, and why the second option starts with
        // an empty file system again.
        harness::Result r = harness::run(
            {.args = {"-m", "/bin/sh", "-c", script}, .cwd = dir.path(), .program = "/usr/bin/unshare"});
        if (r.exit_code == 99) GTEST_SKIP() << "no mount namespace here: " << r.err;
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, "stadiff-check: small/out: cannot write: no space left on device\n");
        EXPECT_EQ(r.out, "") << "no report, and nothing in the full file system";
    }
}

TEST(OutputFiles, AnOldFileIsReplacedWholeOrKept) {
    TempDir dir;
    write_files(dir, three_first, three_second);
    dir.write("out.csv", "old contents\n");
    // The run fails on its second coordinate file, and the old output must still be there
    // unchanged, neither emptied nor removed.
    EXPECT_EQ(check(dir, {"A", "MISSING", "--csv", "out.csv"}).exit_code, 2);
    EXPECT_EQ(dir.read("out.csv"), "old contents\n");
    EXPECT_EQ(check(dir, {"A", "B", "--csv", "out.csv"}).exit_code, 0);
    EXPECT_EQ(dir.read("out.csv").substr(0, 5), "name,");
    // One row each for S1, S2 and S3, and nothing left of the old contents.
    EXPECT_EQ(csv_rows(dir.read("out.csv")).size(), 3u);
}

}  // namespace
}  // namespace check_e2e
