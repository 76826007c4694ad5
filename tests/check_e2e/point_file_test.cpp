// stadiff-check on point files and with --report: a point file made from a
// coordinate file gives the same report and CSV as the coordinate file;
// its lines that do not fit are trouble with their file and line number or,
// with --skip-bad-lines, listed in the report; its descriptions reach the
// CSV; the report goes to a file whole, never over an input.
#include "check_e2e/check_e2e.h"

#include <random>
#include <tuple>
#include <string>
#include <vector>

namespace {

using check_e2e::check;
using check_e2e::Written;
using harness::TempDir;

const std::string try_skip = "--skip-bad-lines passes over the lines that do not fit\n";

// Stations of every kind the comparison meets: small and large differences,
// missing and negative values, repeated names, names in one file only.
std::vector<Written> stations(unsigned seed, bool second) {
    // The two files of a pair come from two calls with one seed, so each number must be drawn in
    // both calls and in the same order. A draw made only for the second file would shift the later
    // ones and leave the files with unrelated stations.
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto text = check_e2e::four_decimals;
    std::vector<Written> out;
    // Names wrap at 290, yet few repeat, because the prefix follows i and not the wrapped number:
    // i = 290 gives P0 where i = 0 gave T0, but i = 292 gives P2 again. Only P2, P5 and P8 can
    // occur twice in a file.
    for (int i = 0; i < 300; ++i) {
        double e = 500000 + uniform(0, 2000), n = 4200000 + uniform(0, 2000), z = 100 + uniform(-150, 50);
        // About one station in twenty moves by up to 0.2 per axis. The others move by up to 0.01,
        // at most 0.0141 horizontally, which stays under the tolerances of 0.02 and 0.03 used
        // below.
        double size = uniform(0, 1) < 0.05 ? 0.2 : 0.01;
        bool in_first = uniform(0, 1) > 0.03, in_second = uniform(0, 1) > 0.03;
        double de = uniform(-size, size), dn = uniform(-size, size), dz = uniform(-size, size);
        if (second) e += de, n += dn, z += dz;
        double r = uniform(0, 1);
        // A station is left out only after its ten draws, so the next one starts at the same place
        // in the sequence in both calls.
        if (!(second ? in_second : in_first)) continue;
        Written w{(i % 3 ? "P" : "T") + std::to_string(i % 290), text(e), text(n), text(z)};
        // r is the same in both calls, so a field changed here is changed in both files: 3 % lose
        // their elevation, the next 2 % have a zero easting and the next 1 % a negative northing.
        if (r < 0.03) w.z = "";
        else if (r < 0.05) w.e = "0.0000";
        else if (r < 0.06) w.n = "-5.0000";
        out.push_back(w);
    }
    return out;
}

// The same stations as a point file: PNEZD with a header and quoted names,
// descriptions, comments and CR LF.
std::string pnezd_file(const std::vector<Written>& list) {
    // A byte order mark and a comment stand before the header, so the reader has to pass over both
    // to find the column names.
    std::string out = "\xEF\xBB\xBF# exported for a test\r\nPoint,Northing,Easting,Elevation,Description\r\n";
    for (const Written& w : list) {
        // The description holds a comma and must be quoted to stay one field; an empty elevation
        // leaves two commas in a row.
        out += "\"" + w.name + "\"," + w.n + "," + w.e + "," + w.z + ",\"code, " + w.name + "\"\r\n";
        if (w.name == "T9") out += "\r\n# a comment line\r\n";
    }
    return out;
}

// PENZ with blanks between the fields and no header; a missing value
// written as 0, since a blank field cannot be told from a separator.
std::string penz_file(const std::vector<Written>& list) {
    std::string out;
    for (const Written& w : list) {
        out += w.name + "\t" + (w.e.empty() ? "0" : w.e) + "  " + (w.n.empty() ? "0" : w.n) + " " +
               (w.z.empty() ? "0" : w.z) + "\n";
    }
    return out;
}

// The report with its file names left out.
std::string without_names(std::string report) {
    for (int k = 0; k < 2; ++k) {
        // With no newline left, find gives npos, at + 1 wraps to 0 and nothing is erased, so a
        // short report raises no exception.
        std::size_t at = report.find('\n');
        report.erase(0, at + 1);
    }
    return report;
}

// The CSV without its two last columns, the descriptions; these hold no
// quote but the two around a description with a comma.
std::string without_descriptions(const std::string& csv) {
    std::string out;
    for (std::string row : check_e2e::lines(csv, "\r\n")) {
        if (row.empty()) continue;
        for (int k = 0; k < 2; ++k) {
            // Each pass cuts the last column. A row ending in ,"code, P1", first loses its final
            // comma, then everything from the last comma directly followed by a quote. The comma
            // inside the text has a blank after it and is not taken for the separator.
            bool quoted = row.back() == '"';
            row.erase(quoted ? row.rfind(",\"", row.size() - 2) : row.rfind(','));
        }
        out += row + "\r\n";
    }
    return out;
}

TEST(PointFiles, AMixedPairGivesTheReportOfTheCoordinateFiles) {
    TempDir dir;
    std::vector<Written> a = stations(7, false), b = stations(7, true);
    check_e2e::write_files(dir, a, b);
    dir.write("A.csv", pnezd_file(a));
    dir.write("B.csv", pnezd_file(b));
    dir.write("B.txt", penz_file(b));
    const std::vector<std::string> analyses[] = {
        {"-t", "0.02"},
        {"--fit", "helmert", "--horizontal", "0.03", "--sigma", "0.005"},
        {"--negative-elevations", "--match-radius", "0.5"},
    };
    for (const auto& options : analyses) {
        SCOPED_TRACE(options[0]);
        auto run = [&](const std::string& first, const std::string& second, std::vector<std::string> more = {}) {
            std::vector<std::string> args = options;
            args.insert(args.end(), more.begin(), more.end());
            args.insert(args.end(), {"--csv", "out.csv", first, second});
            harness::Result r = check(dir, args);
            EXPECT_EQ(r.err, "") << first << " " << second;
            // The next run overwrites out.csv, so its text is read back here.
            return std::pair(r, dir.read("out.csv"));
        };
        auto [xyz, xyz_csv] = run("A.XYZ", "B.XYZ");
        // Without this check, two equally empty reports would satisfy the comparisons below.
        ASSERT_NE(xyz.out.find("  compared"), std::string::npos);
        for (auto [first, second, columns] : {std::tuple("A.XYZ", "B.csv", ""), std::tuple("A.csv", "B.XYZ", ""),
                                              std::tuple("A.csv", "B.csv", ""), std::tuple("A.XYZ", "B.txt", "PENZ")}) {
            SCOPED_TRACE(std::string(first) + " against " + second);
            std::vector<std::string> more;
            // Only B.txt lacks a header, so its column order has to come from the command line.
            if (*columns) more = {"--columns", columns};
            auto [mixed, mixed_csv] = run(first, second, more);
            EXPECT_EQ(mixed.exit_code, xyz.exit_code);
            EXPECT_EQ(without_names(mixed.out), without_names(xyz.out));
            // These are the two lines that without_names cuts off. The inner find gives the end of
            // the first, the outer one the end of the second.
            EXPECT_EQ(mixed.out.substr(0, mixed.out.find('\n', mixed.out.find('\n') + 1)),
                      std::string("FIRST   ") + first + "\nSECOND  " + second);
            // The PENZ file carries no descriptions, so its CSV has no extra columns and must
            // match as it stands.
            EXPECT_EQ(*columns ? mixed_csv : without_descriptions(mixed_csv), xyz_csv);
        }
    }
}

TEST(PointFiles, DescriptionsReachTheCsv) {
    TempDir dir;
    dir.write("A.csv", "P,E,N,Z,D\nCP1,1000,2000,100,NAIL\nCP2,1010,2000,100,\"=1+1, kerb\"\nCP3,1020,2000,100,\n");
    dir.write("B.XYZ", check_e2e::coordinate_file({{"CP1", "1000.0000", "2000.0000", "100.0000"},
                                                   {"CP4", "1030.0000", "2000.0000", "100.0000"}}));
    harness::Result r = check(dir, {"--csv", "-", "A.csv", "B.XYZ"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The compared station comes first, then the one only in SECOND, then those only in FIRST. The
    // text starting with = gains an apostrophe, so that a spreadsheet does not take it for a
    // formula.
    EXPECT_EQ(r.out,
              "name,status,dN,dE,dZ,horizontal,beyond,first_E,first_N,first_Z,second_E,second_N,second_Z,"
              "first_description,second_description\r\n"
              "CP1,compared,0.0000,0.0000,0.0000,0.0000,,1000.0000,2000.0000,100.0000,1000.0000,2000.0000,100.0000,"
              "NAIL,\r\n"
              "CP4,only-second,,,,,,,,,1030.0000,2000.0000,100.0000,,\r\n"
              "CP2,only-first,,,,,,1010.0000,2000.0000,100.0000,,,,\"'=1+1, kerb\",\r\n"
              "CP3,only-first,,,,,,1020.0000,2000.0000,100.0000,,,,,\r\n");
}

TEST(PointFiles, LinesThatDoNotFitAreTroubleOrSkipped) {
    TempDir dir;
    dir.write("A.XYZ", check_e2e::coordinate_file({{"P1", "1000.0000", "2000.0000", "100.0000"},
                                                   {"P2", "1010.0000", "2000.0000", "100.0000"}}));
    dir.write("SHORT.csv", "# two points\nP1,2000,1000,100\nP2,2000\nP3,x,1,1\n");
    // STATION12 has nine characters, one over the limit; such a name stops the run even with
    // --skip-bad-lines.
    dir.write("LONG.csv", "P1,2000,1000,100\nSTATION12,2000,1010,100\nP2,2000,1010,100\n");
    dir.write("NOHEAD.csv", "P1,2000,1000,100\n");
    dir.write("HEAD.csv", "Point,Northing,Easting,Height,Layer\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"A.XYZ", "SHORT.csv", "--columns", "PNEZ"}, 2,
         "stadiff-check: SHORT.csv: line 3: 2 fields where the order PNEZ has 4\n"
         "stadiff-check: SHORT.csv: line 4: N 'x' is not a number\n"
         "stadiff-check: SHORT.csv: " + try_skip},
        {{"SHORT.csv", "A.XYZ", "--columns=pnez"}, 2,
         "stadiff-check: SHORT.csv: line 3: 2 fields where the order PNEZ has 4\n"
         "stadiff-check: SHORT.csv: line 4: N 'x' is not a number\n"
         "stadiff-check: SHORT.csv: " + try_skip},
        {{"A.XYZ", "LONG.csv", "--columns", "PNEZ", "--skip-bad-lines"}, 2,
         "stadiff-check: LONG.csv: line 2: the name 'STATION12' is longer than 8 characters\n"},
        {{"A.XYZ", "NOHEAD.csv"}, 2,
         "stadiff-check: NOHEAD.csv: no header line naming the columns (P, N, E, Z, D) and no --columns: the "
         "order of its columns is not known\n"},
        {{"A.XYZ", "HEAD.csv"}, 2,
         "stadiff-check: HEAD.csv: line 1: the header names a column 'Layer' that is none of P, N, E, Z, D\n"},
        {{"A.XYZ", "NONE.csv"}, 2, "stadiff-check: NONE.csv: file not found, nor NONE.csv.XYZ\n"},
        {{"A.XYZ", "A.XYZ", "--columns", "PENZD"}, 0, ""},  // a coordinate file is read as one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        harness::Result r = check(dir, c.args);
        EXPECT_EQ(r.exit_code, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.status == 2) {
            EXPECT_EQ(r.out, "");
        }
    }

    // With both bad lines dropped, SECOND keeps only P1. P2 of A.XYZ then counts as only in FIRST,
    // and the status stays 0.
    harness::Result r = check(dir, {"A.XYZ", "SHORT.csv", "--columns", "PNEZ", "--skip-bad-lines"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string listed = "Only in FIRST: 1\n  P2\nOnly in SECOND: 0\n\n"
                               "Lines skipped in SECOND: 2\n  line 3: 2 fields where the order PNEZ has 4\n"
                               "  line 4: N 'x' is not a number\n";
    // Taking the smaller size keeps the subtraction from wrapping. On a report shorter than the
    // expected ending, substr would otherwise throw instead of letting the comparison fail with
    // both texts shown.
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), listed.size())), listed);
}

TEST(PointFiles, TheReportGoesToItsFileWhole) {
    TempDir dir;
    check_e2e::copy_examples(dir);
    harness::Result plain = check(dir, {"-t", "0.01", "SITE1", "SITE2"});
    // The pair has to be beyond tolerance, so that the runs below show that status 1 survives when
    // the report goes to a file.
    ASSERT_EQ(plain.exit_code, 1);

    harness::Result r = check(dir, {"-t", "0.01", "--report", "report.txt", "SITE1", "SITE2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("report.txt"), plain.out);

    // With the CSV on standard output the report still has its file.
    r = check(dir, {"--report=second.txt", "--csv", "-", "-t", "0.01", "SITE1", "SITE2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.substr(0, 5), "name,");
    EXPECT_EQ(dir.read("second.txt"), plain.out);

    // Kept for comparison after the refused runs, one of which names this input as its report
    // file.
    const std::string site1 = dir.read("SITE1.XYZ");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--report", "SITE1.XYZ", "SITE1", "SITE2"}, "stadiff-check: SITE1.XYZ: is one of the coordinate files; not replaced\n"},
        {{"--report", "x", "--csv", "x", "SITE1", "SITE2"},
         "stadiff-check: x: --csv and --report name the same file\nTry 'stadiff-check --help' for more information.\n"},
        {{"--report", "-", "--svg", "-", "SITE1", "SITE2"},
         "stadiff-check: -: only one of --svg and --report can go to standard output\n"
         "Try 'stadiff-check --help' for more information.\n"},
        {{"--report", "gone.txt", "SITE1", "NOSUCH"}, "stadiff-check: NOSUCH: file not found, nor NOSUCH.XYZ\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args[1]);
        r = check(dir, c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(dir.read("SITE1.XYZ"), site1);
    // A run that fails over a missing input must leave no report file behind.
    EXPECT_FALSE(dir.exists("gone.txt"));
}

}  // namespace
