// The fit written out and used again: --transformed, which STADIFF reads
// and which gives it the residuals of the report; --parameters, whose PROJ
// pipeline makes PROJ's cct give the transformed coordinates within 0.1 mm
// for every model, and which --apply uses to make the same transformed
// file byte for byte; and what --apply refuses, with exit status 2.
#include "check_e2e/check_e2e.h"

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using check_e2e::check;
using check_e2e::four_decimals;
using check_e2e::lines;
using check_e2e::Written;
using harness::TempDir;

// FIRST a site of 30 stations over 600 m and 60 m of height; SECOND its
// image under a 3D similarity (10", -6", 25"; +12 ppm; a shift) with a
// millimetre of noise, two stations moved, one station without Z, which
// STABLE.TXT leaves out as the similarity cannot use it.
void write_similar_pair(const TempDir& dir) {
    // The fixed seed makes every run draw the same stations. A draw added, dropped or moved in the
    // loop changes all the values after it, and so the whole pair.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> spread(0, 1);
    // A second of arc in radians is 1/206264.8, so c, 25", is about 0.000121 and moves a station
    // 300 m from the centre by 36 mm. The scale of 12 ppm moves it by another 3.6 mm.
    const double arc = 1 / 206264.80624709636, a = 10 * arc, b = -6 * arc, c = 25 * arc, m = 1 + 12e-6;
    std::vector<Written> first, second;
    std::string stable;
    for (int i = 0; i < 30; ++i) {
        double x = 512000 + 600 * spread(random), y = 4203000 + 600 * spread(random), z = 100 + 60 * spread(random);
        // Coordinates are reduced to the middle of the site, so the turns and the scale act on at
        // most 300 m of E and N and 30 m of height. The middle itself moves by the shift alone:
        // 0.15, -0.1 and 0.05 m.
        double e = x - 512300, n = y - 4203300, h = z - 130;
        // Small turns about E, N and Z, to first order: enough for a test pair.
        double e2 = 512300.15 + m * (e - c * n + b * h), n2 = 4203299.9 + m * (c * e + n - a * h);
        // What the first order leaves out is about c squared / 2 times the distance: 7.3e-9 * 300
        // m, some 2 micrometres, below the four decimals written.
        double z2 = 130.05 + m * (-b * e + a * n + h);
        // Each call draws anew, from -0.5 to 0.5 mm, so the three coordinates of a station get
        // independent noise.
        auto noise = [&] { return 0.001 * (spread(random) - 0.5); };
        std::string name = "C" + std::to_string(i);
        // C7 lacks its Z in FIRST only. Its z is still drawn and SECOND still gets one, so the
        // stations after it keep their values.
        bool no_z = i == 7;
        first.push_back({name, four_decimals(x), four_decimals(y), no_z ? "" : four_decimals(z)});
        // C3 moves 0.2 m in E and C11 0.1 m in Z, far above the noise. Both still go into
        // STABLE.TXT, which leaves out C7 alone.
        second.push_back({name, four_decimals(e2 + noise() + (i == 3 ? 0.2 : 0)), four_decimals(n2 + noise()),
                          four_decimals(z2 + noise() + (i == 11 ? 0.1 : 0))});
        if (!no_z) stable += name + "\n";
    }
    check_e2e::write_files(dir, first, second);
    dir.write("STABLE.TXT", stable);
    // A line of another kind among the records, kept as it is.
    std::string a_file = dir.read("A.XYZ");
    // The record goes in just before the one that names C5; no other name begins with C5, as the
    // names end at C29. Its code in column 3 is 3, not 2, so it counts as no coordinate record
    // when the test reads A.XYZ. Were C5 not found, insert would throw.
    a_file.insert(a_file.find("   1 C5"), "   3       1.6250  PRISM HEIGHT\r\n");
    dir.write("A.XYZ", a_file);
}

// The difference lines of a STADIFF report: name to the three columns.
std::map<std::string, std::array<std::string, 3>> stadiff_lines(const std::string& report) {
    std::map<std::string, std::array<std::string, 3>> out;
    std::vector<std::string> all = lines(report, "\r\n");
    // The first five lines are taken as heading and skipped. A line under 10 characters cannot
    // hold the name field and is passed over.
    for (std::size_t i = 5; i < all.size(); ++i) {
        const std::string& l = all[i];
        if (l.size() < 10) continue;
        // Cuts an 11-character field and strips its leading blanks. A line that ends before the
        // field does gives an empty string, so one of 33 characters has the columns at 10 and 22
        // but none at 34.
        auto column = [&](std::size_t at) {
            std::string t = l.size() >= at + 11 ? l.substr(at, 11) : "";
            t.erase(0, t.find_first_not_of(' '));
            // A number without its leading zero gets one, after the sign if there is one: ".1962"
            // becomes "0.1962" and "-.2476" becomes "-0.2476". The columns can then be compared as
            // text with those of the CSV.
            std::size_t sign = !t.empty() && t[0] == '-' ? 1 : 0;
            if (t.size() > sign && t[sign] == '.') t.insert(sign, "0");
            return t;
        };
        std::string name = l.substr(1, 8);
        name.erase(name.find_last_not_of(' ') + 1);
        out[name] = {column(10), column(22), column(34)};
    }
    return out;
}

// The path of a program on PATH, or empty.
std::string on_path(const std::string& program) {
    // PATH may be unset, and a stream cannot be built from a null pointer, so an empty string
    // stands in and nothing is found. Folders are tried in order and the first match wins.
    std::stringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');) {
        std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The fit moves DEPOT1 onto DEPOT2 and writes it as MOVED.XYZ; STADIFF then compares that file
// with DEPOT2. Its differences must equal the residuals in out.csv as text, so sign and rounding
// have to agree too, not just the values.
TEST(FitFiles, StadiffOnTheTransformedFileGivesTheResiduals) {
    TempDir dir;
    check_e2e::copy_resurvey(dir);
    harness::Result r = check(dir, {"--fit", "helmert", "-t", "0.01", "--transformed", "MOVED.XYZ", "--csv",
                                    "out.csv", "DEPOT1", "DEPOT2"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err, "");
    // Every record kept in its order; only the coordinate fields differ.
    std::vector<std::string> before = lines(dir.read("DEPOT1.XYZ"), "\r\n"), after = lines(dir.read("MOVED.XYZ"), "\r\n");
    // Fatal on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Column 3 holds the record's code, and 2 marks coordinates. Other records must be
        // unchanged; of a coordinate record only the first four characters are held to that.
        bool coordinates = before[i].size() > 3 && before[i][3] == '2';
        if (!coordinates) {
            EXPECT_EQ(after[i], before[i]);
        }
        if (coordinates) {
            EXPECT_EQ(after[i].substr(0, 4), before[i].substr(0, 4));
        }
    }

    harness::Result s = check_e2e::stadiff(dir, "MOVED", "DEPOT2", "REPORT.TXT");
    ASSERT_EQ(s.exit_code, 0);
    auto differences = stadiff_lines(dir.read("REPORT.TXT"));
    std::size_t compared = 0;
    for (const std::string& row : lines(dir.read("out.csv"), "\r\n")) {
        std::vector<std::string> f = lines(row, ",");
        // This also drops the heading row and stations present in one file only, and makes sure
        // that the fields up to f[15] exist.
        if (f.size() < 17 || f[1] != "compared") continue;
        // The residual columns rN, rE, rZ; T11 and T20, renamed in SECOND, match by position only.
        auto d = differences.find(f[0]);
        ASSERT_NE(d, differences.end()) << f[0];
        EXPECT_EQ(d->second[0], f[13]) << f[0];
        EXPECT_EQ(d->second[1], f[14]) << f[0];
        EXPECT_EQ(d->second[2], f[15]) << f[0];
        ++compared;
    }
    // Each compared row was found among STADIFF's lines, so equal counts mean that STADIFF lists
    // no station the CSV leaves out. The fixed 28 keeps two empty results from passing.
    EXPECT_EQ(compared, differences.size());
    EXPECT_EQ(compared, 28u);
    // The report's own lists show the same residuals.
    EXPECT_NE(r.out.find("  CP04         -0.2476      0.1962     -0.3041      0.3159\n"), std::string::npos);
    // Indexing the map would add CP04 if it were missing, so this has to come after the size
    // check. The report's fourth number is the horizontal length: the root of 0.2476² + 0.1962² is
    // 0.3159.
    EXPECT_EQ(differences["CP04"], (std::array<std::string, 3>{"-0.2476", "0.1962", "-0.3041"}));
}

// For each model one fit writes T.csv and fit.json, and further fits write T.XYZ and again.csv.
// --apply with fit.json must reproduce T.csv and T.XYZ byte for byte, and cct, run on the pipeline
// from fit.json, must reach the coordinates of T.csv. The folder is shared, so each model
// overwrites the files of the one before.
TEST(FitFiles, ProjGivesTheTransformedCoordinatesAndApplyTheSameFile) {
    const std::string cct = on_path("cct");
    ASSERT_NE(cct, "") << "PROJ's cct (Debian proj-bin) is needed";
    TempDir dir;
    write_similar_pair(dir);
    for (const char* model : {"shift", "rigid", "helmert", "similarity"}) {
        SCOPED_TRACE(model);
        harness::Result r = check(dir, {"--fit", model, "--stable", "STABLE.TXT", "--transformed", "T.csv",
                                        "--parameters", "fit.json", "A.XYZ", "B.XYZ"});
        // Status 1 only tells of stations beyond a tolerance, and the files are written all the
        // same; 2 is trouble, and nothing after it could be compared.
        ASSERT_NE(r.exit_code, 2) << r.err;
        for (const char* out : {"T.XYZ", "again.csv", "again.XYZ"}) {
            harness::Result made = check(dir, {"--fit", model, "--stable", "STABLE.TXT", "--transformed", out,
                                               "A.XYZ", "B.XYZ"});
            ASSERT_NE(made.exit_code, 2) << made.err;
        }
        for (auto [out, same] : {std::pair("A.csv", "T.csv"), std::pair("A2.XYZ", "T.XYZ")}) {
            harness::Result a = check(dir, {"--apply", "fit.json", "A.XYZ", out});
            EXPECT_EQ(a.exit_code, 0) << a.err;
            EXPECT_EQ(a.err, "");
            EXPECT_EQ(a.out, "");
            EXPECT_EQ(dir.read(out), dir.read(same)) << out;
        }

        std::string json = dir.read("fit.json");
        std::size_t sd = json.find("\"standard_deviations\": {\n    \"sigma0\": ");
        ASSERT_NE(sd, std::string::npos) << json;
        EXPECT_NE(json.find("\n    \"horizontal\": ", sd), std::string::npos);
        EXPECT_NE(json.find("\n    \"vertical\": ", sd), std::string::npos);
        std::size_t at = json.find("\"pipeline\": \"");
        ASSERT_NE(at, std::string::npos) << json;
        // Skips the 13 characters of the key, colon, space and opening quote. The value then runs
        // to the next quote, so the pipeline must hold no escaped quote.
        at += 13;
        std::string pipeline = json.substr(at, json.find('"', at) - at);
        // Six decimals keep cct's own rounding far below the 0.0001 m allowed further down.
        std::vector<std::string> args = {"-d", "6"};
        for (const std::string& word : lines(pipeline, " ")) args.push_back(word);
        // FIRST's coordinates in file order; the missing Z as 0, which no row compares.
        std::string input;
        std::vector<std::string> expected;
        std::vector<std::string> rows = lines(dir.read("T.csv"), "\r\n");
        ASSERT_EQ(rows[0], "P,E,N,Z");
        std::vector<std::string> a_rows = lines(dir.read("again.csv"), "\r\n");
        EXPECT_EQ(a_rows, rows);
        // k starts past the heading row and goes up once for each coordinate record. The pairing
        // holds only while T.csv has one row per such record in file order, C7 included.
        std::size_t k = 1, checked = 0;
        for (const std::string& record : lines(dir.read("A.XYZ"), "\r\n")) {
            // E takes columns 4 to 17, N 18 to 30 and Z 31 to 41, counted from 0. A record of 31
            // characters therefore has E and N but no Z.
            if (record.size() < 31 || record[3] != '2') continue;
            std::string z = record.size() >= 42 ? record.substr(31, 11) : "0";
            input += record.substr(4, 14) + " " + record.substr(18, 13) + " " + z + "\n";
            expected.push_back(rows[k++]);
        }
        harness::Result p = harness::run({.args = args, .stdin_bytes = input, .program = cct});
        ASSERT_EQ(p.exit_code, 0) << p.err;
        std::vector<std::string> got = lines(p.out, "\n");
        ASSERT_GE(got.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::vector<std::string> f = lines(expected[i], ",");
            std::istringstream values(got[i]);
            double e, n, z;
            values >> e >> n >> z;
            // A row may end in empty fields, as C7's does; the resize makes f[1] to f[3] readable
            // whatever the split returned.
            f.resize(4);
            // Without Z the similarity transforms nothing of the station.
            EXPECT_EQ(f[1].empty(), std::string(model) == "similarity" && f[0] == "C7") << f[0];
            if (!f[1].empty()) {
                EXPECT_NEAR(e, std::stod(f[1]), 0.0001) << f[0];
            }
            if (!f[2].empty()) {
                EXPECT_NEAR(n, std::stod(f[2]), 0.0001) << f[0];
            }
            if (!f[3].empty()) {
                EXPECT_NEAR(z, std::stod(f[3]), 0.0001) << f[0];
            }
            ++checked;
        }
        // All 30 stations count, C7 too, so a loop that compared nothing cannot pass.
        EXPECT_EQ(checked, 30u);
    }
}

// One good helmert fit is written, then spoiled in one place per file, so that each refusal has a
// single cause. The last checks make sure that no case made out.XYZ or touched A.XYZ or fit.json.
TEST(FitFiles, WhatApplyRefusesEndsWithStatus2AndSaysWhich) {
    TempDir dir;
    write_similar_pair(dir);
    ASSERT_EQ(check(dir, {"--fit", "helmert", "--stable", "STABLE.TXT", "--parameters", "fit.json", "A", "B"}).exit_code,
              0);
    std::string fit = dir.read("fit.json");
    // Works on a copy, so the changes do not add up. If the text sought is not in the file,
    // replace throws, and a changed file format cannot turn a case into a test of the unspoiled
    // fit.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = fit;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    dir.write("v2.json", replaced("\"version\": 1", "\"version\": 2"));
    dir.write("affine.json", replaced("\"model\": \"helmert\"", "\"model\": \"affine\""));
    // The matrix stays that of the helmert fit; only the model's name changes, so the refusal has
    // to come from comparing the two.
    dir.write("shift.json", replaced("\"model\": \"helmert\"", "\"model\": \"shift\""));
    dir.write("other.json", "{\"type\": \"FeatureCollection\", \"features\": []}");
    dir.write("broken.json", fit.substr(0, fit.size() / 2));
    // The first digit after the bracket begins the first number of origin, which is replaced up to
    // its comma. 1e300 fits a double and is refused as out of range; 1e400 is beyond the largest
    // double, about 1.8e308, and is refused as no JSON.
    std::size_t origin = fit.find_first_of("0123456789", fit.find("\"origin\": ["));
    dir.write("huge.json", fit.substr(0, origin) + "1e300" + fit.substr(fit.find(',', origin)));
    dir.write("overflow.json", fit.substr(0, origin) + "1e400" + fit.substr(fit.find(',', origin)));
    ASSERT_EQ(::mkdir(dir.path("folder.json").c_str(), 0755), 0);
    const std::string a = dir.read("A.XYZ");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--apply", "none.json", "A.XYZ", "out.XYZ"}, "none.json: cannot be read: no such file or directory"},
        {{"--apply", "folder.json", "A.XYZ", "out.XYZ"}, "folder.json: cannot be read: is a directory"},
        {{"--apply", "broken.json", "A.XYZ", "out.XYZ"}, "broken.json: is not JSON"},
        {{"--apply", "other.json", "A.XYZ", "out.XYZ"},
         "other.json: is no parameter file of stadiff-check (no \"format\": \"stadiff-check fit\")"},
        {{"--apply", "v2.json", "A.XYZ", "out.XYZ"},
         "v2.json: is a parameter file of version 2; this stadiff-check reads version 1"},
        {{"--apply", "affine.json", "A.XYZ", "out.XYZ"},
         "affine.json: its model \"affine\" is not shift, rigid, helmert or similarity"},
        {{"--apply", "shift.json", "A.XYZ", "out.XYZ"}, "shift.json: its matrix is not that of a shift fit"},
        {{"--apply", "huge.json", "A.XYZ", "out.XYZ"},
         "huge.json: its transformation is missing or not numbers in range (origin, shift, matrix)"},
        {{"--apply", "overflow.json", "A.XYZ", "out.XYZ"}, "overflow.json: is not JSON"},
        {{"--apply", "fit.json", "A.XYZ", "A.XYZ"}, "A.XYZ: is IN, the file --apply reads; not replaced"},
        {{"--apply", "fit.json", "A", "fit.json"}, "fit.json: is the parameter file --apply reads; not replaced"},
        {{"--apply", "fit.json", "NONE", "out.XYZ"}, "NONE: file not found, nor NONE.XYZ"},
        {{"--apply", "fit.json", "A.XYZ"},
         "usage: --apply needs two files, IN and OUT\nstadiff-check: Try 'stadiff-check --help' for more information."},
        {{"--apply", "fit.json", "-t", "0.01", "A.XYZ", "out.XYZ"},
         "--apply: writes IN transformed to OUT and compares nothing: a tolerance is not taken with it\n"
         "stadiff-check: Try 'stadiff-check --help' for more information."},
        {{"--transformed", "out.XYZ", "A.XYZ", "B.XYZ"},
         "--transformed: writes the fit: --fit is needed\nstadiff-check: Try 'stadiff-check --help' for more "
         "information."},
        {{"--fit", "shift", "--parameters", "B.XYZ", "A.XYZ", "B.XYZ"},
         "B.XYZ: is one of the coordinate files; not replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        harness::Result r = check(dir, c.args);
        EXPECT_EQ(r.exit_code, 2);
        std::string err = "stadiff-check: " + c.err + "\n";
        std::size_t try_at = err.find("stadiff-check: Try");
        // The 15 characters are the program's name, colon and space, which the table writes before
        // the hint but the program does not print there. The expected second line thus begins with
        // "Try 'stadiff-check --help'".
        if (try_at != std::string::npos) err.erase(try_at, 15);
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(dir.exists("out.XYZ"));
    EXPECT_EQ(dir.read("A.XYZ"), a);
    EXPECT_EQ(dir.read("fit.json"), fit);
}

}  // namespace

namespace {

// A file name of Latin-1 bytes is no UTF-8: the parameter file shows the
// byte as U+FFFD and is still read back. An output on standard output
// takes the report's place there.
TEST(FitFiles, NamesThatAreNotUtf8AndOutputsOnStandardOutput) {
    TempDir dir;
    write_similar_pair(dir);
    // The byte C9 opens a two-byte sequence in UTF-8, but neither T nor the full stop can continue
    // it, so each C9 is invalid by itself and gives one U+FFFD.
    dir.write("\xC9T\xC9.XYZ", dir.read("A.XYZ"));
    harness::Result r = check(dir, {"--fit", "rigid", "--parameters", "fit.json", "\xC9T\xC9.XYZ", "B.XYZ"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(dir.read("fit.json").find("\"first\": \"\xEF\xBF\xBDT\xEF\xBF\xBD.XYZ\""), std::string::npos);
    // IN is A.XYZ here, not the file named as first in fit.json: --apply does not ask for the
    // names to agree.
    EXPECT_EQ(check(dir, {"--apply", "fit.json", "A.XYZ", "out.csv"}).exit_code, 0);

    r = check(dir, {"--fit", "rigid", "--transformed", "-", "A.XYZ", "B.XYZ"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The transformed file keeps every record of A.XYZ, so equal line counts show that nothing of
    // the report was mixed in.
    EXPECT_EQ(lines(r.out, "\r\n").size(), lines(dir.read("A.XYZ"), "\r\n").size());
    EXPECT_EQ(r.out.find("Stations"), std::string::npos);
    r = check(dir, {"--fit", "rigid", "--parameters", "-", "A.XYZ", "B.XYZ"});
    // rfind from position 0 can match only at the very start, so this asks whether the output
    // begins with the JSON.
    EXPECT_EQ(r.out.rfind("{\n  \"format\": \"stadiff-check fit\",\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Stations"), std::string::npos);
}

}  // namespace
