// End-to-end tests of stadiff-check's analysis: the resurvey example's
// report and CSV, a known Helmert recovered through files within what
// their rounding allows, the exit statuses of significance, and the
// messages of the command lines and files it cannot use.
#include <cmath>
#include <cstring>
#include <random>

#include "check_e2e/check_e2e.h"
#include "harness/coordinate_records.h"

namespace check_e2e {
namespace {

using harness::TempDir;

// Shared by the two tests below. The inputs are named without their extension, and the two names
// come last, so a test can put further options in front of a copy. With these options some
// stations exceed the 0.01 m tolerance, so both tests expect exit status 1; in this file 0 means
// nothing was found and 2 that the request could not be used.
const std::vector<std::string> resurvey = {"--fit", "helmert", "--match-radius", "0.5", "--sigma", "0.003",
                                           "-t", "0.01", "DEPOT1", "DEPOT2"};

TEST(Analysis, TheResurveyExample) {
    TempDir dir;
    copy_examples(dir);
    copy_resurvey(dir);
    // The whole standard output is compared with the stored report, so a change of wording,
    // spacing or rounding in the report needs the expected file changed with it.
    harness::Result r = check(dir, resurvey);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, read_file(EXAMPLES_DIR "/expected_fit_report.txt"));
}

TEST(Analysis, TheResurveyCsvKeepsTheRawDifferencesAndAddsTheResiduals) {
    TempDir dir;
    copy_examples(dir);
    copy_resurvey(dir);
    std::vector<std::string> args = resurvey;
    // Inserted at the front of a copy: the shared list is const, and the two file names stay at
    // the end. With "-" the CSV goes to standard output, which is why its first row is looked for
    // in r.out below.
    args.insert(args.begin(), {"--csv", "-"});
    harness::Result r = check(dir, args);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::vector<std::string> rows = lines(r.out, "\r\n");
    // An assertion rather than an expectation, since rows[0] is indexed next and would be out of
    // range on empty output.
    ASSERT_GE(rows.size(), 31u);
    EXPECT_EQ(rows[0],
              "name,status,dN,dE,dZ,horizontal,beyond,first_E,first_N,first_Z,second_E,second_N,second_Z,"
              "first_name,matched,rN,rE,rZ,rhorizontal,fit,significant");
    // Finds a station's row by its name and splits it at the commas. The comma is part of the
    // prefix, so CP01 cannot match a longer name such as CP011, and rfind from position 0 matches
    // at the start of the line alone. A missing station gives an empty vector, which the size
    // checks below turn into a failure before a field is indexed.
    auto row = [&](std::string_view name) {
        for (const std::string& line : rows) {
            if (line.rfind(std::string(name) + ",", 0) != 0) continue;
            std::vector<std::string> fields = lines(line, ",");
            // The header has 21 columns, 0 to 20. When the last one, "significant", is empty the
            // split may give no field for it, so the row is padded to let index 20 be read. A row
            // with more than 21 fields keeps its length and fails the size check.
            if (fields.size() <= 21) fields.resize(21);  // a last field left empty
            return fields;
        }
        return std::vector<std::string>{};
    };
    // SECOND's T11A has no namesake in FIRST and is paired with T11 by position. Its row goes by
    // SECOND's name, with FIRST's name in column 13 and the way it was matched in column 14.
    std::vector<std::string> renamed = row("T11A");
    ASSERT_EQ(renamed.size(), 21u);
    EXPECT_EQ(renamed[1], "compared");
    EXPECT_EQ(renamed[13], "T11");
    EXPECT_EQ(renamed[14], "position");
    EXPECT_EQ(renamed[19], "") << "paired after the fit, so not in it";
    // The same verdict stands in two columns: 6 measures the residual against the -t tolerance, 20
    // tests its significance under --sigma. Column 15 is the residual in N, about a quarter of a
    // metre.
    std::vector<std::string> moved = row("CP04");
    ASSERT_EQ(moved.size(), 21u);
    EXPECT_EQ(moved[6], "horizontal+vertical");
    EXPECT_EQ(moved[14], "name");
    EXPECT_EQ(moved[15], "-0.2476");
    EXPECT_EQ(moved[19], "left-out");
    EXPECT_EQ(moved[20], "horizontal+vertical");
    std::vector<std::string> stable = row("CP01");
    ASSERT_EQ(stable.size(), 21u);
    EXPECT_EQ(stable[6], "") << "within tolerance after the fit";
    EXPECT_EQ(stable[19], "used");
    // The raw difference holds the setup's shift and rotation; the residual does not.
    EXPECT_GT(std::fabs(std::stod(stable[3])), 0.05);
    // Column 3 is the raw dE and column 16 the residual rE. The raw value is at least five times
    // the 0.01 m tolerance, yet the residual is under half of it, so swapping the two sets of
    // columns would fail here.
    EXPECT_LT(std::fabs(std::stod(stable[16])), 0.005);
}

// The plan view draws the residuals (the stations that stay have short
// arrows) and a diamond around each station left out of the fit, centred
// on its dot.
TEST(Analysis, ThePlanMarksTheStationsLeftOut) {
    TempDir dir;
    copy_resurvey(dir);
    harness::Result r = check(dir, {"--fit", "helmert", "-t", "0.01", "--svg", "plan.svg", "DEPOT1", "DEPOT2"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::string svg = dir.read("plan.svg");
    std::size_t group = svg.find("<g id=\"left-out\">\n");
    // Must stop the test when the group is absent, because substr from npos throws.
    ASSERT_NE(group, std::string::npos);
    // Split from the group's opening tag onward, so element 0 is the tag itself and the diamonds
    // run from element 1 to the closing tag.
    std::vector<std::string> marks = lines(svg.substr(group), "\n");
    std::vector<std::string> centres;
    for (std::size_t k = 1; k < marks.size() && marks[k] != "</g>"; ++k) {
        // M x,y-6 L x+6,y ...: the second point's y and the first point's x.
        std::string d = marks[k].substr(marks[k].find("d=\"M") + 4);
        // Picks the centre out of the path text. For a dot at 100,50 the path begins
        // M100,44L106,50L100,56: d starts after the M, so x is "100"; second is "106,50L100,56"
        // and onward, and the text between its comma and the next L gives y as "50".
        std::string x = d.substr(0, d.find(','));
        std::string second = d.substr(d.find('L') + 1);
        std::string y = second.substr(second.find(',') + 1, second.find('L') - second.find(',') - 1);
        // Built as the attributes stand in a circle element, so the search below compares text
        // with text. It therefore also requires that the diamond and the dot print their
        // coordinates with the same number of decimals.
        centres.push_back("cx=\"" + x + "\" cy=\"" + y + "\"");
    }
    EXPECT_EQ(centres.size(), 3u);
    for (const std::string& c : centres) {
        // The class is part of the search: a station left out of the fit must also be drawn as one
        // beyond the tolerance.
        EXPECT_NE(svg.find("<circle class=\"beyond\" " + c), std::string::npos) << c;
    }
    EXPECT_NE(svg.find("left out of the fit: 3 stations"), std::string::npos);
    EXPECT_NE(svg.find("after the helmert fit: FIRST's positions transformed onto SECOND"), std::string::npos);
    // Without --fit there is no group of left-out stations. The status is still 1, because here
    // the raw differences are what is held against the tolerance.
    harness::Result plain = check(dir, {"-t", "0.01", "--svg", "raw.svg", "DEPOT1", "DEPOT2"});
    EXPECT_EQ(plain.exit_code, 1);
    EXPECT_EQ(dir.read("raw.svg").find("id=\"left-out\""), std::string::npos);
}

// A site at survey coordinates, SECOND its image under a known Helmert
// (20 seconds, +15 ppm, +0.120 / -0.080 m, Z +0.030 m) with three stations
// moved, both written with four decimals.
void write_helmert_pair(const TempDir& dir) {
    // A constant seed gives the same site on each run, so a failure can be reproduced.
    std::mt19937_64 random(24);
    std::uniform_real_distribution<double> spread(0, 1);
    std::vector<Written> a, b;
    // The divisor is the number of arc seconds in a radian, which makes theta about 9.7e-5. Across
    // half the 600 m site the rotation moves a station by about 29 mm and the scale by about 4.5
    // mm, both far above the 0.05 mm to which the files round.
    const double theta = 20 / 206264.80624709636, m = 1 + 15e-6;
    std::vector<std::array<double, 3>> xs;
    // The initialisers in braces are evaluated from left to right, so the three random draws go to
    // E, N and Z in a fixed order.
    for (int i = 0; i < 40; ++i) xs.push_back({512000 + 600 * spread(random), 4203000 + 600 * spread(random), 100 + 10 * spread(random)});
    auto text = [](double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.4f", v);
        return std::string(buffer);
    };
    // The centre of the 37 stations that do not move, taken from their rounded coordinates. The
    // test expects the reported shift to be the shift at this point. Turning about the coordinate
    // origin instead would move E by some 407 m (4,203,000 m times 9.7e-5), and the shifts of
    // 0.120 and -0.080 would no longer be what the report shows.
    double ce = 0, cn = 0;
    for (int i = 0; i < 40; ++i) {
        if (i == 4 || i == 20 || i == 33) continue;
        ce += std::stod(text(xs[i][0])) / 37;
        cn += std::stod(text(xs[i][1])) / 37;
    }
    for (int i = 0; i < 40; ++i) {
        // Read back from the rounded text, so SECOND is the image of what FIRST's file really
        // holds. The rounding of SECOND alone, at most 0.00005 m in each coordinate, then
        // separates the files from an exact transformation.
        double e = std::stod(text(xs[i][0])), n = std::stod(text(xs[i][1])), z = std::stod(text(xs[i][2]));
        double e2 = ce + 0.120 + m * (std::cos(theta) * (e - ce) - std::sin(theta) * (n - cn));
        double n2 = cn - 0.080 + m * (std::sin(theta) * (e - ce) + std::cos(theta) * (n - cn));
        double z2 = z + 0.030;
        // Moved after the transformation, so the displacements are pure residuals. The three
        // indexes must be the ones skipped for the centre above; otherwise a station left out of
        // the fit would have taken part in its reference point.
        if (i == 4) e2 += 0.30;
        if (i == 20) n2 -= 0.05, z2 += 0.10;
        if (i == 33) e2 += 0.08, n2 += 0.12;
        std::string name = "S" + std::to_string(i);
        a.push_back({name, text(e), text(n), text(z)});
        b.push_back({name, text(e2), text(n2), text(z2)});
    }
    write_files(dir, a, b);
}

// The value after the label on the report's parameter line.
double parameter(const std::string& report, const std::string& label) {
    // The newline and two blanks tie the label to the start of a parameter line. They are three
    // characters, so the number begins at at + 3 plus the label's length; stod skips the blanks
    // before it and stops at its end, leaving the standard error beside it unread. A label not
    // found gives NAN, which no EXPECT_NEAR accepts.
    std::size_t at = report.find("\n  " + label);
    if (at == std::string::npos) return NAN;
    return std::stod(report.substr(at + 3 + label.size()));
}

TEST(Analysis, AKnownHelmertThroughFilesWithinWhatRoundingAllows) {
    TempDir dir;
    write_helmert_pair(dir);
    harness::Result r = check(dir, {"--fit", "helmert", "-t", "0.01", "A", "B"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NEAR(parameter(r.out, "shift E(X) m"), 0.120, 0.0001) << r.out;
    EXPECT_NEAR(parameter(r.out, "shift N(Y) m"), -0.080, 0.0001);
    EXPECT_NEAR(parameter(r.out, "shift Z m"), 0.030, 0.0001);
    // The allowances are small in metres: 0.02 seconds and 0.1 ppm each come to about 0.03 mm at
    // 300 m, half the site's side, which is below the rounding of one coordinate.
    EXPECT_NEAR(parameter(r.out, "rotation \""), 20, 0.02);
    EXPECT_NEAR(parameter(r.out, "scale ppm"), 15, 0.1);
    EXPECT_NE(r.out.find("stations used 37 of 40, left out 3"), std::string::npos);
    EXPECT_NE(r.out.find("Beyond tolerance: 3 stations"), std::string::npos);
    // The capital L leads to the table's heading and past the "left out 3" of the summary line.
    // Counted from that heading the stations start at index 2, and the six characters compared
    // include a blank after the name, so S4 is not taken for S40.
    std::size_t left = r.out.find("Left out of the fit");
    ASSERT_NE(left, std::string::npos);
    std::vector<std::string> listed = lines(r.out.substr(left), "\n");
    ASSERT_GE(listed.size(), 5u);
    // Largest test first: 0.30 m and 0.144 m in plan, then 0.10 m in Z, each against 0.01.
    EXPECT_EQ(listed[2].substr(0, 6), "  S4  ");
    EXPECT_EQ(listed[3].substr(0, 6), "  S33 ");
    EXPECT_EQ(listed[4].substr(0, 6), "  S20 ");
}

TEST(Analysis, EveryModelRunsUnderTheArithmeticTraps) {
    TempDir dir;
    copy_examples(dir);
    copy_resurvey(dir);
    // There is no -t here, so the status of 1 comes from the significance test that --sigma 0.005
    // asks for. The radius is given in its form of two numbers, which the tests above do not use.
    for (const char* model : {"shift", "rigid", "helmert", "similarity"}) {
        for (const char* pair : {"SITE", "DEPOT"}) {
            std::string first = std::string(pair) + "1", second = std::string(pair) + "2";
            harness::Result r = check(dir, {"--fit", model, "--match-radius", "0.5,0.1", "--sigma", "0.005", first, second});
            EXPECT_EQ(r.exit_code, 1) << model << " " << pair << ": " << r.err;
            EXPECT_NE(r.out.find("Best fit of FIRST onto SECOND: " + std::string(model)), std::string::npos) << model;
        }
    }
}

// A station a million times beyond any site takes no part in a fit, and
// nothing overflows on its way through the analysis.
TEST(Analysis, AStationFarBeyondAnySite) {
    // Four corners of a 100 m square and a station F at 1E+300. The square of that value is beyond
    // the range of a double, so any sum of squares that took F in would overflow. The CSV and the
    // plan are asked for too, so F also passes through the code that writes them.
    TempDir dir;
    std::vector<Written> a = {{"A", "512000.0000", "4203000.0000", "100.0000"},
                              {"B", "512100.0000", "4203000.0000", "100.0000"},
                              {"C", "512000.0000", "4203100.0000", "100.0000"},
                              {"D", "512100.0000", "4203100.0000", "100.0000"},
                              {"F", "1.0000000E+300", "4203100.0000", "1.0E+300"}};
    std::vector<Written> b = a;
    b[0].e = "512000.0100";
    write_files(dir, a, b);
    for (const char* model : {"shift", "rigid", "helmert", "similarity"}) {
        harness::Result r = check(dir, {"--fit", model, "--match-radius", "0.5", "--sigma", "0.01", "-t", "0.01",
                                        "--csv", "rows.csv", "--svg", "plan.svg", "A", "B"});
        // Either 0 or 1 will do: the point is that the run finishes, with nothing on standard
        // error. F is not counted as left out but is missing from the count altogether, hence 4 of
        // 4 although each file holds five stations.
        EXPECT_LE(r.exit_code, 1) << model << ": " << r.err;
        EXPECT_EQ(r.err, "") << model;
        EXPECT_NE(r.out.find("stations used 4 of 4"), std::string::npos) << model << "\n" << r.out;
    }
}

// A tolerance far beyond any site holds every station within it, in the
// fit and in the bands, and nothing overflows on the way.
TEST(Analysis, AToleranceFarBeyondAnySite) {
    TempDir dir;
    copy_resurvey(dir);
    // The two values overflow at different steps: 1e305 can be doubled but not squared, while
    // 1.7e308 lies so close to the largest double, about 1.8e308, that even twice the tolerance,
    // the limit of the outer band, is out of range.
    for (const char* t : {"1e305", "1.7e308"}) {
        harness::Result r = check(dir, {"-t", t, "--vertical", t, "--fit", "helmert", "DEPOT1", "DEPOT2"});
        EXPECT_EQ(r.exit_code, 0) << t << ": " << r.err;
        EXPECT_EQ(r.err, "") << t;
        EXPECT_NE(r.out.find("stations used 28 of 28, left out 0"), std::string::npos) << t << "\n" << r.out;
        std::size_t bands = r.out.find("Tolerance bands");
        ASSERT_NE(bands, std::string::npos) << t << "\n" << r.out;
        std::vector<std::string> rows = lines(r.out.substr(bands), "\n");
        ASSERT_GE(rows.size(), 4u);
        // Compared from the right, since the tolerance itself is printed with over 300 digits. The
        // tail starts at the tolerance's decimals, then gives 28 stations, all 28 in the first
        // band and none in the other two.
        const std::string shares = ".0000        28      28  100.0 %       0    0.0 %       0    0.0 %";
        for (int k = 2; k < 4; ++k) {
            const std::string& row = rows[k];
            // Stops on a shorter row, for which the unsigned subtraction in the next line would
            // wrap round.
            ASSERT_GE(row.size(), shares.size()) << row;
            EXPECT_EQ(row.substr(row.size() - shares.size()), shares) << row;
        }
    }
}

// The rotation's direction in words; over one degree also in degrees,
// minutes and seconds (SECOND turned 1.5 degrees clockwise, then 2 anticlockwise).
TEST(Analysis, TheRotationsDirectionAndALargeOneInDegrees) {
    struct Case {
        double degrees;
        std::string line;
    };
    // The first two expected texts break off within the seconds, leaving further decimals open.
    // The third ends in a newline instead, which proves that a rotation of 0.01 degrees, or 36
    // seconds, is followed by no form in degrees.
    const std::vector<Case> cases = {
        {-1.5, "  rotation clockwise, N toward E: -1 deg 30' 00.0"},  // to the files' rounding
        {2.0, "  rotation anticlockwise, E toward N: 2 deg 00' 00.0"},
        {0.01, "  rotation anticlockwise, E toward N\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<Written> a, b;
        const double t = c.degrees * 3.14159265358979323846 / 180;
        // Six stations, three along E and two along N, 5 km apart and turned about the first of
        // them. The size matters: a rounding of 0.00005 m over 10 km is about 0.001 seconds, so
        // the files fix the angle well enough for the digits compared. A positive angle turns E
        // toward N.
        for (int i = 0; i < 6; ++i) {
            double e = 5000.0 * (i % 3), n = 5000.0 * (i / 3) + 7 * i;
            std::string name = "P" + std::to_string(i);
            a.push_back({name, harness::four_decimals(1000 + e), harness::four_decimals(2000 + n), "100.0000"});
            b.push_back({name, harness::four_decimals(1000 + std::cos(t) * e - std::sin(t) * n),
                         harness::four_decimals(2000 + std::sin(t) * e + std::cos(t) * n), "100.0000"});
        }
        write_files(dir, a, b);
        harness::Result r = check(dir, {"--fit", "rigid", "A", "B"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.degrees << "\n" << r.out;
    }
}

// One station of 2,001 beyond twice the tolerance is 0.05 %: not shown as
// none, nor the others as all.
TEST(Analysis, AFewAmongManyInABandAreNotShownAsNone) {
    TempDir dir;
    std::vector<Written> a, b;
    // The count is chosen for the rounding: 1 of 2,001 is 0.04998 %, which one decimal would show
    // as 0.0, and the other 2,000 are 99.95002 %, which it would show as 100.0. P5 is moved 0.05
    // m, five times the tolerance, so it falls in the last band; the rest have the same text in
    // both files and differ by exactly nothing.
    for (int i = 0; i < 2001; ++i) {
        std::string e = harness::four_decimals(1000 + i), n = harness::four_decimals(2000 + (i % 7));
        a.push_back({"P" + std::to_string(i), e, n, "100.0000"});
        b.push_back({"P" + std::to_string(i), i == 5 ? harness::four_decimals(1000 + i + 0.05) : e, n, "100.0000"});
    }
    write_files(dir, a, b);
    harness::Result r = check(dir, {"-t", "0.01", "A", "B"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("  horizontal       0.0100      2001    2000 > 99.9 %       0    0.0 %       1  < 0.1 %\n"), std::string::npos)
        << r.out;
}

TEST(Analysis, SignificanceDecidesTheExitStatus) {
    TempDir dir;
    copy_examples(dir);
    copy_resurvey(dir);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // No case gives -t, so the status depends on significance alone. Without --sigma nothing is
    // tested and the run ends with 0. A sigma of 1 m hides the moves, but in "1,0.01" the second
    // number is enough to bring the status back to 1. The squares of 1e200 and 1e305 are out of a
    // double's range, and such a sigma must find nothing significant rather than fail.
    const std::vector<Case> cases = {
        {{"--fit", "helmert", "DEPOT1", "DEPOT2"}, 0},
        {{"--fit", "helmert", "--sigma", "0.003", "DEPOT1", "DEPOT2"}, 1},
        {{"--fit", "helmert", "--sigma", "1", "DEPOT1", "DEPOT2"}, 0},
        {{"--fit", "helmert", "--sigma", "1,0.01", "DEPOT1", "DEPOT2"}, 1},
        {{"--fit", "helmert", "--sigma", "1e200", "DEPOT1", "DEPOT2"}, 0},
        {{"--fit", "helmert", "--sigma", "1,1e305", "DEPOT1", "DEPOT2"}, 0},
    };
    for (const Case& c : cases) {
        harness::Result r = check(dir, c.args);
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        EXPECT_EQ(r.exit_code, c.status) << shown << r.err;
    }
}

TEST(Analysis, WhatCannotBeUsedEndsWithStatus2AndSaysWhich) {
    TempDir dir;
    copy_examples(dir);
    copy_resurvey(dir);
    // Two stations only, so that the similarity, which needs three, is refused for A and B.
    write_files(dir, {{"P1", "1000.0000", "2000.0000", "100.0000"}, {"P2", "1010.0000", "2000.0000", "100.0000"}},
                {{"P1", "1000.0100", "2000.0000", "100.0000"}, {"P2", "1010.0100", "2000.0000", "100.0000"}});
    dir.write("STABLE.TXT", "CP01\r\nT02\r\n\r\nNOSUCH\r\n");
    dir.write("LONG.TXT", "CP01\nLONGERNAME\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message is the start of what is expected on standard error, so it may break off early;
    // the one for MISSING.TXT stops before the platform's reason, which differs between systems.
    // The pairs "0.5,0" and "0.5," show that the second number is checked as strictly as the
    // first, and '-0.5' that a value beginning with a dash is still read as the option's value.
    const std::vector<Case> cases = {
        {{"--match-radius", "-0.5", "DEPOT1", "DEPOT2"}, "stadiff-check: --match-radius: '-0.5' is not a number"},
        {{"--match-radius", "0", "DEPOT1", "DEPOT2"}, "stadiff-check: --match-radius: '0' is not a number"},
        {{"--match-radius", "0.5,0", "DEPOT1", "DEPOT2"}, "stadiff-check: --match-radius: '0.5,0' is not"},
        {{"--match-radius", "half", "DEPOT1", "DEPOT2"}, "stadiff-check: --match-radius: 'half' is not"},
        {{"--match-radius", "0.5,", "DEPOT1", "DEPOT2"}, "stadiff-check: --match-radius: '0.5,' is not"},
        {{"--sigma", "-1", "DEPOT1", "DEPOT2"}, "stadiff-check: --sigma: '-1' is not a number"},
        {{"--sigma", "0", "DEPOT1", "DEPOT2"}, "stadiff-check: --sigma: '0' is not a number"},
        {{"--sigma", "x,1", "DEPOT1", "DEPOT2"}, "stadiff-check: --sigma: 'x,1' is not"},
        {{"-t", "-0.01", "--fit", "helmert", "DEPOT1", "DEPOT2"}, "stadiff-check: -t: '-0.01' is not a number"},
        {{"--vertical", "zero", "DEPOT1", "DEPOT2"}, "stadiff-check: --vertical: 'zero' is not a number"},
        {{"--fit", "affine", "DEPOT1", "DEPOT2"}, "stadiff-check: --fit: 'affine' is not shift, rigid, helmert or similarity"},
        {{"--stable", "STABLE.TXT", "DEPOT1", "DEPOT2"}, "stadiff-check: --stable: names the stations of a fit"},
        {{"--fit", "similarity", "A", "B"}, "stadiff-check: --fit similarity: needs 3 stations with E, N and Z in both files; 2 found"},
        {{"--fit", "helmert", "--stable", "STABLE.TXT", "DEPOT1", "DEPOT2"}, "stadiff-check: STABLE.TXT: station 'NOSUCH' is not in both files"},
        {{"--fit", "helmert", "--stable", "LONG.TXT", "DEPOT1", "DEPOT2"}, "stadiff-check: LONG.TXT: line 2: 'LONGERNAME' is longer than 8 characters"},
        {{"--fit", "helmert", "--stable", "MISSING.TXT", "DEPOT1", "DEPOT2"}, "stadiff-check: MISSING.TXT: cannot be read: "},
        {{"--fit", "rigid", "--stable", "STABLE.TXT", "--csv", "out.csv", "DEPOT1", "DEPOT2"}, "stadiff-check: STABLE.TXT: station 'NOSUCH'"},
    };
    for (const Case& c : cases) {
        harness::Result r = check(dir, c.args);
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        EXPECT_EQ(r.exit_code, 2) << shown;
        // rfind with position 0 looks at the start alone, so the message must be the first thing
        // written. Standard output must stay empty as well, so that no part of a report comes
        // before the refusal.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
    // The last case asks for this file and is then refused for an unknown stable station: the
    // refusal must leave no CSV behind.
    EXPECT_FALSE(dir.exists("out.csv"));
}

// A name repeated in its file is no candidate: which occurrence was
// renamed cannot be told. The others pair as the unit tests show.
TEST(Analysis, PositionPairsThroughFiles) {
    TempDir dir;
    // K pairs by name although its place in the files differs. A and A2 lie 0.0224 m apart and
    // pair by position. R2 is near both R stations and B is near both Y stations, all well within
    // the radius, but R is repeated in FIRST and Y in SECOND, so these stay unpaired.
    write_files(dir,
                {{"A", "1000.0000", "2000.0000", "100.0000"}, {"R", "1100.0000", "2000.0000", "100.0000"},
                 {"R", "1100.1000", "2000.0000", "100.0000"}, {"B", "1200.0000", "2000.0000", "100.0000"},
                 {"K", "1300.0000", "2000.0000", "100.0000"}},
                {{"K", "1300.0000", "2000.0000", "100.0000"}, {"A2", "1000.0100", "2000.0200", "100.0100"},
                 {"R2", "1100.0500", "2000.0000", "100.0000"}, {"Y", "1200.0100", "2000.0000", "100.0000"},
                 {"Y", "1200.0200", "2000.0000", "100.0000"}});
    harness::Result r = check(dir, {"--match-radius", "0.5", "--csv", "-", "A", "B"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> rows = lines(r.out, "\r\n");
    // Without --fit the header ends at "matched"; the residual columns belong to a fit. The rows
    // follow SECOND's order, and a difference is FIRST less SECOND: 1000.0000 - 1000.0100 gives dE
    // = -0.0100 for A2.
    const std::string coordinates = "first_E,first_N,first_Z,second_E,second_N,second_Z,";
    EXPECT_EQ(rows[0], "name,status,dN,dE,dZ,horizontal,beyond," + coordinates + "first_name,matched");
    EXPECT_EQ(rows[1], "K,compared,0.0000,0.0000,0.0000,0.0000,,"
                       "1300.0000,2000.0000,100.0000,1300.0000,2000.0000,100.0000,K,name");
    EXPECT_EQ(rows[2], "A2,compared,-0.0200,-0.0100,-0.0100,0.0224,,"
                       "1000.0000,2000.0000,100.0000,1000.0100,2000.0200,100.0100,A,position");
    EXPECT_EQ(rows[3], "R2,only-second,,,,,,,,,1100.0500,2000.0000,100.0000,,");
    EXPECT_EQ(rows[4], "Y,only-second,,,,,,,,,1200.0100,2000.0000,100.0000,,");
    harness::Result report = check(dir, {"--match-radius", "0.5", "A", "B"});
    // The stations in one file only are counted by occurrence: R, R and B in FIRST, R2, Y and Y in
    // SECOND. A repeated name counts once, and the pair A and A2 is among the two compared. R does
    // not count as ambiguous either, having been no candidate at all.
    EXPECT_NE(report.out.find("  compared                           2\n"
                              "  only in FIRST                      3\n"
                              "  only in SECOND                     3\n"
                              "  names repeated in FIRST            1\n"
                              "  names repeated in SECOND           1\n"
                              "  compared by position               1\n"),
              std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("Matched by position (within 0.5000 m): 1 pair\n"
                              "  FIRST    SECOND           N(Y)        E(X)           Z  horizontal\n"
                              "  A        A2           -0.0200     -0.0100     -0.0100      0.0224\n"
                              "Ambiguous by position: 0 stations of FIRST\n"),
              std::string::npos)
        << report.out;
}

// A small site, SECOND shifted by (+0.1, -0.05, +0.02) m with a tilt of
// a few seconds; station M moved 25 cm in plan, its elevation missing in
// FIRST.
void write_tilted_pair(const TempDir& dir, const std::string& moved_elevation) {
    std::vector<Written> a, b;
    for (int i = 0; i < 12; ++i) {
        double e = 512000 + 97.0 * (i % 4) + 3.1 * i, n = 4203000 + 83.0 * (i / 4) + 1.7 * i, z = 100 + 7.0 * (i % 3);
        // The tilt is 2e-5 of the distance in E from 512150, so over this site it changes Z by
        // -0.003 to +0.0035 m, well inside the 0.01 m tolerance the tests use.
        double z2 = z + 0.02 + 2e-5 * (e - 512150);  // about 4 seconds about N
        double e2 = e + 0.1 + (i == 7 ? 0.25 : 0);
        std::string name = i == 7 ? "M" : "S" + std::to_string(i);
        a.push_back({name, harness::four_decimals(e), harness::four_decimals(n),
                     i == 7 ? moved_elevation : harness::four_decimals(z)});
        // SECOND keeps a proper elevation for M; the elevation passed in replaces FIRST's alone.
        b.push_back({name, harness::four_decimals(e2), harness::four_decimals(n - 0.05), harness::four_decimals(z2)});
    }
    write_files(dir, a, b);
}

// Under the similarity a station without Z in FIRST still gets its
// horizontal residual (its Z taken from SECOND less the Z shift), so the
// moved one is found; one with nothing to test is listed and fails the run.
TEST(Analysis, EveryStationWithEAndNInBothFilesIsChecked) {
    TempDir dir;
    // An elevation of 0.0000 counts as missing, which is why the row expected for M below shows a
    // dash under Z.
    write_tilted_pair(dir, "0.0000");
    harness::Result r = check(dir, {"--fit", "similarity", "-t", "0.01", "A", "B"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.out.find("Beyond tolerance: 1 station, largest first\n"
                         "  station          N(Y)        E(X)           Z  horizontal  beyond\n"
                         "  M             0.0000     -0.2500           -      0.2500  horizontal\n"),
              std::string::npos)
        << r.out;
    // The plane model must give M the same row as the similarity, whose rotations in space need a
    // Z.
    harness::Result helmert = check(dir, {"--fit", "helmert", "-t", "0.01", "A", "B"});
    EXPECT_NE(helmert.out.find("  M             0.0000     -0.2500           -      0.2500  horizontal\n"),
              std::string::npos)
        << helmert.out;
    // No E in FIRST and no Z there: nothing to test.
    std::vector<Written> a = {{"P1", "1000.0000", "2000.0000", "100.0000"}, {"P2", "1010.0000", "2000.0000", "100.0000"},
                              {"P3", "1000.0000", "2010.0000", "100.0000"}, {"P4", "", "2010.0000", ""}};
    std::vector<Written> b = {{"P1", "1000.0100", "2000.0000", "100.0000"}, {"P2", "1010.0100", "2000.0000", "100.0000"},
                              {"P3", "1000.0100", "2010.0000", "100.0000"}, {"P4", "1010.0000", "2010.0000", "100.0000"}};
    // Replaces the tilted pair: both files are written anew under the same names. P4 has an N in
    // FIRST but no E, and a position needs both.
    write_files(dir, a, b);
    harness::Result none = check(dir, {"--fit", "shift", "-t", "0.01", "A", "B"});
    EXPECT_EQ(none.exit_code, 1) << none.out;
    EXPECT_NE(none.out.find("  not checked: 1 station with neither E and N nor Z in both files: P4\n"), std::string::npos)
        << none.out;
    // The same files without -t: P4 still cannot be checked, but with no tolerance or sigma given
    // that does not count against the run.
    EXPECT_EQ(check(dir, {"--fit", "shift", "A", "B"}).exit_code, 0) << "nothing asked, nothing fails";
}

// Two control points fix a helmert exactly: made, with no standard errors.
// Three stations with one moved leave too few for a similarity: trouble.
TEST(Analysis, TheTwoControlPointCaseAndTooFewLeft) {
    TempDir dir;
    // Two stations give four plane coordinates for the four unknowns of a helmert: two shifts, a
    // rotation and a scale. The 3 mm by which P2 departs in N is therefore absorbed by the
    // rotation and leaves no residual, and the column of standard errors holds a dash.
    write_files(dir, {{"P1", "1000.0000", "2000.0000", "100.0000"}, {"P2", "1010.0000", "2000.0000", "100.0000"}},
                {{"P1", "1000.0100", "2000.0000", "100.0000"}, {"P2", "1010.0100", "2000.0030", "100.0000"}});
    harness::Result r = check(dir, {"--fit", "helmert", "-t", "0.01", "A", "B"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("  shift E(X) m            0.0100            -\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  no redundancy: the fit is exact on its stations, with no standard errors and no test\n"),
              std::string::npos);
    write_files(dir,
                {{"P1", "1000.0000", "2000.0000", "100.0000"}, {"P2", "1010.0000", "2000.0000", "101.0000"},
                 {"P3", "1000.0000", "2010.0000", "102.0000"}},
                {{"P1", "1000.0100", "2000.0000", "100.0000"}, {"P2", "1010.0100", "2000.0000", "101.0000"},
                 {"P3", "1000.0100", "2010.3000", "102.0000"}});
    // Three stations are enough to start a similarity, but not to lose one. Once the test has
    // rejected stations the fit cannot be made, and the run ends as for unusable input, with no
    // partial report.
    harness::Result few = check(dir, {"--fit", "similarity", "-t", "0.01", "A", "B"});
    EXPECT_EQ(few.exit_code, 2);
    EXPECT_EQ(few.out, "");
    EXPECT_EQ(few.err, "stadiff-check: --fit similarity: too few stations left: 0 of 3 pass the test, the fit "
                       "needs 3 stations\n");
}

// The similarity shows each of its rotations with 3 decimals (more when its
// standard error needs them), as the plane models show theirs; an exact fit
// (a file against itself) with no more, its errors of the arithmetic's
// noise shown as 0.
TEST(Analysis, TheSimilarityShowsEveryRotationWithThreeDecimals) {
    TempDir dir;
    copy_resurvey(dir);
    harness::Result exact = check(dir, {"--fit", "similarity", "DEPOT1", "DEPOT1"});
    EXPECT_NE(exact.out.find("  rotation Z \"             0.000        0.000\n"), std::string::npos) << exact.out;
    // The redundancies follow from 30 stations: 60 plane coordinates less two shifts, a rotation
    // and the scale leave 56, and 30 elevations less the Z shift and two tilts leave 27. Adding a
    // station to the example would change both numbers.
    EXPECT_NE(exact.out.find("  sigma0 horizontally 0.0000 m (redundancy 56), vertically 0.0000 m (redundancy 27)\n"),
              std::string::npos)
        << exact.out;
    harness::Result r = check(dir, {"--fit", "similarity", "-t", "0.01", "DEPOT1", "DEPOT2"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    for (const char* label : {"rotation E(X) \"", "rotation N(Y) \"", "rotation Z \""}) {
        std::size_t at = r.out.find(std::string("\n  ") + label);
        ASSERT_NE(at, std::string::npos) << label << "\n" << r.out;
        std::vector<std::string> fields;
        // The rest of the line after the label. The search for its end begins at at + 1, because
        // the character at at is itself the newline before the line.
        std::string line = r.out.substr(at + 3 + std::strlen(label), r.out.find('\n', at + 1) - at - 3 - std::strlen(label));
        // Splits at runs of blanks. Each turn starts from the next character that is not blank, so
        // blanks at the end give no empty field, and a field that reaches the end of the line ends
        // the loop.
        for (std::size_t k = 0; k < line.size();) {
            std::size_t start = line.find_first_not_of(' ', k);
            if (start == std::string::npos) break;
            std::size_t stop = line.find(' ', start);
            fields.push_back(line.substr(start, stop - start));
            k = stop == std::string::npos ? line.size() : stop;
        }
        ASSERT_EQ(fields.size(), 2u) << line;
        // Counts from the point to the end: for "0.000" the size is 5 and the point is at 1, which
        // leaves 4, the point and three decimals.
        for (const std::string& f : fields) EXPECT_EQ(f.size() - f.find('.'), 4u) << label << f;
    }
}

// What a --stable file may hold around its names, and what it may not.
TEST(Analysis, TheStableFilesAsWritten) {
    TempDir dir;
    copy_resurvey(dir);
    struct Case {
        std::string what, text;
        int status;
        std::string message;  // the start of standard error, or what the report says
    };
    const std::string used = "stations used 5 of 28, left out 23 (fitted on the stations named in S.TXT)";
    // Four ways of writing the same five names must give the same fit. The status is 1 there, as
    // stations outside the list exceed the tolerance. The byte-order mark stands in a literal of
    // its own because a hexadecimal escape takes in all the hex digits that follow, and the C of
    // CP01 is one.
    const std::vector<Case> cases = {
        {"plain", "CP01\nCP02\nCP03\nCP05\nCP06\n", 1, used},
        {"a byte-order mark", "\xEF\xBB\xBF" "CP01\nCP02\nCP03\nCP05\nCP06\n", 1, used},
        {"lines of blanks and tabs", "CP01\n\t\nCP02\n \t \nCP03\r\nCP05\n\nCP06", 1, used},
        {"trailing blanks and tabs", "CP01\t\nCP02 \t\r\nCP03   \nCP05\t\t\nCP06 ", 1, used},
        {"empty", "", 2, "stadiff-check: S.TXT: names no station\n"},
        {"only blank lines", "\n \t\n\r\n", 2, "stadiff-check: S.TXT: names no station\n"},
        {"a byte-order mark alone", "\xEF\xBB\xBF", 2, "stadiff-check: S.TXT: names no station\n"},
        {"a name not compared", "CP01\nNOSUCH\t\n", 2, "stadiff-check: S.TXT: station 'NOSUCH' is not in both files\n"},
        {"a long name", "CP01\nLONGERNAME\t \n", 2, "stadiff-check: S.TXT: line 2: 'LONGERNAME' is longer than 8"},
    };
    for (const Case& c : cases) {
        // The file is replaced on each turn under one name, so the expected messages can all name
        // S.TXT.
        dir.write("S.TXT", c.text);
        harness::Result r = check(dir, {"--fit", "helmert", "--stable", "S.TXT", "-t", "0.01", "DEPOT1", "DEPOT2"});
        EXPECT_EQ(r.exit_code, c.status) << c.what << "\n" << r.err;
        // The message is used in two ways: for status 2 it must begin standard error, otherwise it
        // must occur somewhere in the report.
        if (c.status == 2) {
            EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.what << "\n" << r.err;
        } else {
            EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << "\n" << r.out;
        }
    }
    // A station named stable that the test finds moved is named with a warning.
    dir.write("S.TXT", "CP01\nCP02\nCP03\nCP05\nCP06\nT02\nT03\nCP04\n");
    harness::Result r = check(dir, {"--fit", "helmert", "--stable", "S.TXT", "-t", "0.01", "DEPOT1", "DEPOT2"});
    EXPECT_NE(r.out.find("  warning: 1 station named in S.TXT failing the test of the fit: CP04\n"), std::string::npos)
        << r.out;
}

// A renumbered resurvey: SECOND's stations all under new names (R before
// each). With --match-radius the fit is made on the pairs by position and
// finds what it finds by name; --fit-by-position asks for the pairs beside
// the names.
TEST(Analysis, ARenumberedResurveyIsFittedOnThePairsByPosition) {
    TempDir dir;
    copy_resurvey(dir);
    std::string renamed;
    for (const std::string& line : lines(read_file(EXAMPLES_DIR "/DEPOT2.XYZ"), "\r\n")) {
        if (line.empty()) continue;
        // A station line begins with "   1 " and its name follows at column 5, so CP04 becomes
        // RCP04 while other lines pass unchanged. Empty pieces of the split are skipped, so no
        // blank record is added.
        renamed += line.rfind("   1 ", 0) == 0 ? "   1 R" + line.substr(5) : line;
        renamed += "\r\n";
    }
    dir.write("RENUM.XYZ", renamed);
    // The fit by name on the original files, kept as the standard for the parameters compared
    // below.
    harness::Result by_name = check(dir, {"--fit", "helmert", "-t", "0.01", "DEPOT1", "DEPOT2"});
    harness::Result r = check(dir, {"--fit", "helmert", "--match-radius", "0.5", "-t", "0.01", "DEPOT1", "RENUM"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.out.find("  no station compared by name: fitted on the 30 pairs by position of FIRST as read;"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  stations used 27 of 30, left out 3"), std::string::npos) << r.out;
    // Near agreement, not equality: the fit by name starts from 28 stations and this one from 30,
    // so the two rest on different sets.
    EXPECT_NEAR(parameter(r.out, "rotation \""), parameter(by_name.out, "rotation \""), 1.0);
    EXPECT_NEAR(parameter(r.out, "scale ppm"), parameter(by_name.out, "scale ppm"), 5.0);
    EXPECT_NE(r.out.find("Matched by position (within 0.5000 m): 30 pairs"), std::string::npos) << r.out;
    std::size_t left = r.out.find("Left out of the fit: 3 stations");
    ASSERT_NE(left, std::string::npos);
    for (const char* moved : {"RCP04", "RT07", "RT15"}) {
        // Looked for from the heading onward, so that a name printed earlier in the report does
        // not satisfy the check.
        EXPECT_NE(r.out.find(std::string("  ") + moved, left), std::string::npos) << moved;
    }
    // Asked for, the two renamed marks of the example take part beside the names.
    harness::Result asked = check(dir, {"--fit", "helmert", "--match-radius", "0.5", "--fit-by-position", "-t", "0.01",
                                        "DEPOT1", "DEPOT2"});
    EXPECT_EQ(asked.exit_code, 1) << asked.err;
    EXPECT_NE(asked.out.find("  with the 2 pairs by position of FIRST as read (--fit-by-position);"), std::string::npos)
        << asked.out;
    // The 28 stations compared by name and the two renamed marks make 30, as many as in the
    // renumbered file, and again three are left out.
    EXPECT_NE(asked.out.find("  stations used 27 of 30, left out 3"), std::string::npos) << asked.out;
    // The --fit is there but no radius, so there are no pairs to put into the fit, and the request
    // is refused rather than the option ignored.
    harness::Result alone = check(dir, {"--fit", "helmert", "--fit-by-position", "DEPOT1", "DEPOT2"});
    EXPECT_EQ(alone.exit_code, 2);
    EXPECT_EQ(alone.err.rfind("stadiff-check: --fit-by-position: puts the pairs by position into a fit: --fit and "
                              "--match-radius are needed\n", 0),
              0u)
        << alone.err;
}

TEST(Analysis, NamedStableStationsAreTheFit) {
    TempDir dir;
    copy_examples(dir);
    copy_resurvey(dir);
    dir.write("STABLE.TXT", "CP01\nCP02\nCP03\nCP05\nCP06\n");
    harness::Result r = check(dir, {"--fit", "helmert", "--stable", "STABLE.TXT", "-t", "0.01", "DEPOT1", "DEPOT2"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // Here the 23 stations count as left out because they were not named, not because a test
    // rejected them.
    EXPECT_NE(r.out.find("stations used 5 of 28, left out 23 (fitted on the stations named in STABLE.TXT)"),
              std::string::npos)
        << r.out;
    // With 23 stations left out the listing runs past 20 rows and is cut short with a pointer to
    // --list.
    EXPECT_NE(r.out.find("(the first 20; --list shows all)"), std::string::npos);
}

}  // namespace
}  // namespace check_e2e
