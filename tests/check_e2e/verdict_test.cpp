// The verdicts of stadiff-check as a script sees them: small pairs of files
// with the exit status and the words of the report or the message that go
// with it. Tolerances decided on the values as shown, files that hold no
// station, pairs that share none, repeated names and elevations below 0.
#include <filesystem>

#include "check_e2e/check_e2e.h"

namespace check_e2e {
namespace {

using harness::TempDir;

// One pair of station lists, the options to compare them with and the expected outcome. The text
// in out may stand anywhere in the report, while err must equal the whole of standard error.
struct Verdict {
    const char* what;
    std::vector<Written> first, second;
    std::vector<std::string> options;
    int status;
    std::string out;  // a piece of the report
    std::string err = "";
};

// One station, written with its fields as given.
std::vector<Written> at(const char* e, const char* n, const char* z) { return {{"P1", e, n, z}}; }

const std::vector<Written> plain = at("1000.0000", "2000.0000", "100.0000");

// Each case gets a folder of its own, so no case can pick up the files of another. The stations
// are written to A.XYZ and B.XYZ but named as A and B, so each run also goes through the lookup
// that adds the extension.
void expect_verdicts(const std::vector<Verdict>& cases) {
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_files(dir, c.first, c.second);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"A", "B"});
        harness::Result r = check(dir, args);
        EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_EQ(r.err, c.err);
    }
}

// Runs in one folder, in order, each with its status and standard error.
struct Run {
    std::vector<std::string> args;
    int status;
    std::string err;
};

// Unlike in expect_verdicts, the runs share the caller's folder. What one run writes is there for
// the next, so the order of the list matters.
void expect_runs(const TempDir& dir, const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        std::string shown;
        for (const std::string& a : run.args) shown += a + " ";
        SCOPED_TRACE(shown);
        harness::Result r = check(dir, run.args);
        EXPECT_EQ(r.exit_code, run.status);
        EXPECT_EQ(r.err, run.err);
        // A run in trouble must print nothing on standard output, not even the start of a report.
        if (run.status == 2) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// Differences that print as the tolerance are within it at any magnitude,
// though their binary values lie above it; 0.0001 more is beyond.
TEST(Verdict, ATolerancePassesWhatIsShownAsIt) {
    const char* within = "Beyond tolerance: 0 stations\n";
    const char* beyond = "Beyond tolerance: 1 station, largest first\n";
    // Differences are FIRST minus SECOND. Legs of 0.0060 and 0.0080 make a distance of 0.0100,
    // within; 0.0061 and 0.0080 make 0.01006, shown as 0.0101 and beyond; two legs of 0.0071 make
    // 0.01004, shown as 0.0100 and within. The tolerance itself is not rounded to four decimals:
    // 0.01005 taken as 0.0101 would let 0.0101 pass.
    expect_verdicts({
        {"dE 0.0100 at 100", at("100.0100", "2000.0000", "10.0000"), at("100.0000", "2000.0000", "10.0000"),
         {"-t", "0.01"}, 0, within},
        {"dE 0.0101 at 100", at("100.0101", "2000.0000", "10.0000"), at("100.0000", "2000.0000", "10.0000"),
         {"-t", "0.01"}, 1, "  P1            0.0000      0.0101      0.0000      0.0101  horizontal\n"},
        {"dN 0.0100 at 4,000,000", at("500000.0000", "4000000.0101", "10.0000"),
         at("500000.0000", "4000000.0001", "10.0000"), {"-t", "0.01"}, 0, within},
        {"dN 0.0101 at 4,000,000", at("500000.0000", "4000000.0102", "10.0000"),
         at("500000.0000", "4000000.0001", "10.0000"), {"-t", "0.01"}, 1, beyond},
        {"dZ 0.0100 at 500,000", at("1000.0000", "2000.0000", "500000.0100"),
         at("1000.0000", "2000.0000", "500000.0000"), {"--vertical", "0.01"}, 0, within},
        {"dZ -0.0101 at 100", at("1000.0000", "2000.0000", "100.0000"), at("1000.0000", "2000.0000", "100.0101"),
         {"--vertical", "0.01"}, 1, "  P1            0.0000      0.0000     -0.0101      0.0000  vertical\n"},
        {"distance 0.0100 from 0.0060 and 0.0080 at 4,000,000", at("4000000.0081", "4000000.0061", "10.0000"),
         at("4000000.0001", "4000000.0001", "10.0000"), {"--horizontal", "0.01"}, 0, within},
        {"distance 0.0101 from 0.0061 and 0.0080 at 4,000,000", at("4000000.0081", "4000000.0062", "10.0000"),
         at("4000000.0001", "4000000.0001", "10.0000"), {"--horizontal", "0.01"}, 1, beyond},
        {"distance 0.01004 shows as 0.0100", at("1000.0071", "2000.0071", "10.0000"), plain,
         {"--horizontal", "0.01"}, 0, within},
        {"a tolerance of 5 decimals lets 0.0100 pass", at("1000.0000", "2000.0000", "100.0100"), plain,
         {"--vertical", "0.01005"}, 0, "Tolerances: vertical 0.01005 m\nBeyond tolerance: 0 stations\n"},
        {"and stops 0.0101", at("1000.0000", "2000.0000", "100.0101"), plain, {"--vertical", "1.005e-2"}, 1,
         "Tolerances: vertical 0.01005 m\nBeyond tolerance: 1 station"},
        {"a tolerance of 0 passes 0.00004", at("1000.00004", "2000.0000", "100.0000"), plain, {"-t", "0"}, 0,
         within},
    });
}

TEST(Verdict, NothingComparedPassesNothing) {
    // Rows laid out like the program's own CSV, saved below as ROWS.XYZ. They hold names and
    // numbers but no station record.
    std::string csv = "name,status,dN,dE,dZ,horizontal,beyond\r\n1001,compared,0.0100,,,,\r\n"
                      "1002,only-first,,,,,\r\n";
    TempDir dir;
    write_files(dir, plain, plain);
    dir.write("EMPTY.XYZ", "");
    dir.write("ROWS.XYZ", csv);
    dir.write("NOTES.XYZ", "    PRISM HEIGHTS\r\n   3  1.6250\r\n   2     1000.0000    2000.0000   100.0000\r\n");
    // Q9 stands exactly where P1 does, but without a match radius the names decide. Nothing is
    // compared, and the status is 1 although no tolerance is given.
    dir.write("LONELY.XYZ", coordinate_file({{"Q9", "1000.0000", "2000.0000", "100.0000"}}));
    expect_runs(dir, {
                         {{"A", "EMPTY"}, 2, "stadiff-check: EMPTY.XYZ: no station records\n"},
                         {{"EMPTY.XYZ", "B"}, 2, "stadiff-check: EMPTY.XYZ: no station records\n"},
                         {{"A", "ROWS"}, 2, "stadiff-check: ROWS.XYZ: no station records\n"},
                         {{"A", "NOTES", "--csv", "out.csv"}, 2, "stadiff-check: NOTES.XYZ: no station records\n"},
                         {{"A", "LONELY"}, 1, ""},
                     });
    EXPECT_FALSE(dir.exists("out.csv")) << "no output from a run in trouble";
    // Run once more because expect_runs looks only at the status and standard error of such a run,
    // not at its report.
    harness::Result r = check(dir, {"A", "LONELY"});
    EXPECT_NE(r.out.find("  names repeated in SECOND           0\n"
                         "No station of SECOND has its name in FIRST: nothing is compared.\n"),
              std::string::npos)
        << r.out;
}

// An output named NAME beside NAME.XYZ is what a later run given NAME reads.
TEST(Verdict, AnOutputALaterRunWouldReadIsWarnedOf) {
    TempDir dir;
    // The elevations differ by 0.0200, so only the run below with -t 0.01 ends with status 1. A
    // warning does not change the status.
    write_files(dir, plain, at("1000.0000", "2000.0000", "100.0200"));
    // The order matters. The first run still finds B.XYZ for B, then writes its SVG as B; the
    // second puts a CSV named A beside A.XYZ. From then on the bare names mean those outputs, so
    // the runs in between spell out .XYZ. The last two give a bare name and fail: the SVG has no
    // header, and the CSV's header stops at its second column, status.
    expect_runs(dir, {
                         {{"--svg", "B", "A", "B"}, 0,
                          "stadiff-check: B: warning: a later run naming B reads this file in place of B.XYZ\n"},
                         {{"--csv", "A", "-t", "0.01", "A.XYZ", "B.XYZ"}, 1,
                          "stadiff-check: A: warning: a later run naming A reads this file in place of A.XYZ\n"},
                         {{"--csv", "NEXT.xyz", "A.XYZ", "B.XYZ"}, 0,
                          "stadiff-check: NEXT.xyz: warning: named like a coordinate file; a later run may read "
                          "it as one\n"},
                         {{"--csv", "-", "--svg", "plan", "A.XYZ", "B.XYZ"}, 0, ""},
                         // the plan view and the CSV are no point files either
                         {{"A.XYZ", "B"}, 2,
                          "stadiff-check: B: no header line naming the columns (P, N, E, Z, D) and no --columns: "
                          "the order of its columns is not known\n"},
                         {{"A", "B.XYZ"}, 2,
                          "stadiff-check: A: line 1: the header names a column 'status' that is none of P, N, E, "
                          "Z, D\n"},
                     });
}

// FIRST: R twice, the first within, the later one far off; X twice, which
// SECOND lacks. SECOND: R and Y twice, Y only here.
TEST(Verdict, RepeatedNamesAreListedAndTheFirstIsCompared) {
    // The first R differs from the one in SECOND by 0.0050, within 0.01. Taking the later R, 9 m
    // off, would turn the status into 1.
    std::vector<Written> first = {{"R", "1000.0000", "2000.0000", "100.0000"},
                                  {"X", "1.0000", "1.0000", "1.0000"},
                                  {"R", "1009.0000", "2009.0000", "109.0000"},
                                  {"X", "2.0000", "2.0000", "2.0000"}};
    std::vector<Written> second = {{"Y", "5.0000", "5.0000", "5.0000"},
                                   {"R", "1000.0050", "2000.0000", "100.0000"},
                                   {"Y", "6.0000", "6.0000", "6.0000"}};
    // The headings for repeats count names, while those for stations in one file only count
    // stations: X is one name but adds two to its total.
    expect_verdicts({{"repeated names", first, second, {"-t", "0.01"}, 0,
                      "Repeated in FIRST: 2; only the first station of each is compared\n"
                      "  R         2 times\n"
                      "  X         2 times\n"
                      "Repeated in SECOND: 1; each of their stations is compared\n"
                      "  Y         2 times\n"
                      "Only in FIRST: 2\n"
                      "  X         2 times\n"
                      "Only in SECOND: 2\n"
                      "  Y         2 times\n"}});
    std::vector<Written> many;
    // Each of the 23 names is written twice, which gives three rows more than the 20 listed
    // without --list.
    for (int i = 0; i < 23; ++i) {
        Written w{"N" + std::to_string(i), "1.0000", "1.0000", "1.0000"};
        many.push_back(w);
        many.push_back(w);
    }
    TempDir dir;
    write_files(dir, many, many);
    harness::Result r = check(dir, {"A", "B"});
    EXPECT_NE(r.out.find("Repeated in FIRST: 23 (the first 20; --list shows all); only the first"), std::string::npos)
        << r.out;
    // N0 to N19 fill the twenty rows, so N20 is the first name left out.
    EXPECT_EQ(r.out.find("  N20 "), std::string::npos);
    r = check(dir, {"--list", "A", "B"});
    // N22 directly before the next heading shows that the list is complete and in file order;
    // sorted as text, it would end with N9.
    EXPECT_NE(r.out.find("  N22       2 times\nRepeated in SECOND: 23; each"), std::string::npos) << r.out;
}

// A site below the height datum: STADIFF's rule drops its elevations, and
// the report counts them; --negative-elevations takes them as values, and
// only an empty or 0 field stays missing.
TEST(Verdict, ElevationsBelowTheDatum) {
    // P1 and P2 are below zero in both files, P3 is zero in both and P4 is empty only here. By the
    // default rule four elevations are missing in FIRST and three in SECOND; with
    // --negative-elevations two and one remain.
    std::vector<Written> first = {{"P1", "1000.0000", "2000.0000", "-5.0000"},
                                  {"P2", "1000.0000", "2000.0000", "-100.0000"},
                                  {"P3", "1000.0000", "2000.0000", "0.0000"},
                                  {"P4", "1000.0000", "2000.0000", ""}};
    // The -0.0000 of P3 counts as zero: it is not among the four below 0 and stays missing under
    // either rule.
    std::vector<Written> second = {{"P1", "1000.0000", "2000.0000", "-5.1000"},
                                   {"P2", "1000.0000", "2000.0000", "-100.0000"},
                                   {"P3", "1000.0000", "2000.0000", "-0.0000"},
                                   {"P4", "1000.0000", "2000.0000", "3.0000"}};
    // By default no station has an elevation on both sides, so there is no dZ and the tolerance of
    // 0.05 stops nothing. With the option dZ is 0.1000 at P1 and 0 at P2. Their mean is 0.0500,
    // and the root of 0.01 / 2 is 0.0707, as is the deviation about the mean with n - 1. P1 is
    // then beyond 0.05, hence status 1.
    expect_verdicts({
        {"as STADIFF", first, second, {"-t", "0.05"}, 0,
         "Elevations taken as missing (zero, empty or below zero)\n"
         "  in FIRST                           4\n"
         "  in SECOND                          3\n"
         "  below 0 among them                 4\n"
         "  (on a site below the height datum, --negative-elevations takes them as values)\n"},
        {"no dZ as STADIFF", first, second, {"-t", "0.05"}, 0,
         "  Z                  0           -           -           -           -\n"},
        {"below 0 as values", first, second, {"-t", "0.05", "--negative-elevations"}, 1,
         "Elevations taken as missing (zero or empty; below zero taken as values)\n"
         "  in FIRST                           2\n"
         "  in SECOND                          1\n"
         "  below 0, taken as values           4\n"},
        {"-100 is a value", first, second, {"-t", "0.05", "--negative-elevations"}, 1,
         "  Z                  2      0.0500      0.0707      0.0707      0.1000  P1\n"},
        {"beyond", first, second, {"-t", "0.05", "--negative-elevations"}, 1,
         "  P1            0.0000      0.0000      0.1000      0.0000  vertical\n"},
        {"nothing below 0", plain, plain, {}, 0,
         "  below 0 among them                 0\n\nDifferences"},
    });
}

}  // namespace
}  // namespace check_e2e
