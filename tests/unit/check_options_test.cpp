// stadiff-check's command line: GNU-style options, their values, and the
// exit status 2 for anything that cannot be used.
#include "check/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes the arguments by value because parse_options wants writable char pointers: they point into
// this copy and live only until the return. What the tests read from Options afterwards must
// therefore be its own. The result is handed on as it is: -1 to go on, 0 after help or version, 2
// for an unusable command line.
int parse(std::vector<std::string> args, check::Options* o) {
    // The program's name goes in before any pointer is taken. Inserting it later would move the
    // strings and leave argv pointing at the wrong ones.
    args.insert(args.begin(), "stadiff-check");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // argv ends with a null pointer that argc does not count, as main receives it.
    argv.push_back(nullptr);
    return check::parse_options(static_cast<int>(args.size()), argv.data(), o);
}

TEST(Options, UsableCommandLines) {
    check::Options o;
    // ASSERT rather than EXPECT, since the fields mean nothing once parsing has failed.
    ASSERT_EQ(parse({"A", "B"}, &o), -1);
    EXPECT_EQ(o.first, "A");
    EXPECT_EQ(o.second, "B");
    EXPECT_FALSE(o.tolerances.horizontal);
    EXPECT_FALSE(o.list);

    // Reset before each parse, so that nothing set by the previous command line can satisfy the
    // checks that follow.
    o = {};
    // Options and file names may be mixed in any order, and a long option's value may follow "="
    // or be the next argument. One -t fills both the horizontal and the vertical tolerance, and
    // text() pads 0.01 to four decimals.
    ASSERT_EQ(parse({"-t", "0.01", "A", "--csv=out.csv", "B", "--svg", "p.svg", "--list"}, &o), -1);
    EXPECT_EQ(o.first, "A");
    EXPECT_EQ(o.second, "B");
    EXPECT_EQ(o.tolerances.horizontal->text(), "0.0100");
    EXPECT_EQ(o.tolerances.vertical->text(), "0.0100");
    EXPECT_EQ(o.csv, "out.csv");
    EXPECT_EQ(o.svg, "p.svg");
    EXPECT_TRUE(o.list);

    o = {};
    // The 0.05 goes to both tolerances first, then each is replaced by its own option, so neither
    // field still reads 0.0500 at the end.
    ASSERT_EQ(parse({"--tolerance=0.05", "--vertical", "0.02", "--hor=0", "A", "B"}, &o), -1);
    EXPECT_EQ(o.tolerances.horizontal->text(), "0.0000") << "an abbreviation; the last one counts";
    EXPECT_EQ(o.tolerances.vertical->text(), "0.0200");

    o = {};
    // A short option's value may be attached to its letter, and exponents are accepted: 1e-3 reads
    // back as 0.0010.
    ASSERT_EQ(parse({"-t1e-3", "--", "-A", "B"}, &o), -1);
    EXPECT_EQ(o.tolerances.vertical->text(), "0.0010");
    EXPECT_EQ(o.first, "-A") << "after --, a name";

    o = {};
    // A lone "-" is accepted as the value of --csv and kept as written, not mistaken for an
    // option.
    ASSERT_EQ(parse({"--csv", "-", "A", "B"}, &o), -1);
    EXPECT_EQ(o.csv, "-");
    EXPECT_FALSE(o.negative_elevations);

    o = {};
    ASSERT_EQ(parse({"--negative", "A", "B"}, &o), -1);
    EXPECT_TRUE(o.negative_elevations);
}

// Each case with the whole of standard error it gives: one message, then
// the pointer to --help.
TEST(Options, UnusableCommandLinesEndWithStatus2) {
    // The messages leave out the program's name and the closing hint, which the loop adds. They
    // name the option as it was typed, so -t and --tolerance differ though they set the same
    // thing. A number can be refused for its exponent alone: 1e-10000 and 1e999 fail here, while
    // the Length test below accepts 1e-9 and 1e305.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "usage: two coordinate files are needed, FIRST and SECOND"},
        {{"A"}, "usage: two coordinate files are needed, FIRST and SECOND"},
        {{"A", "B", "C"}, "usage: two coordinate files are needed, FIRST and SECOND"},
        {{"--frobnicate", "A", "B"}, "--frobnicate: unknown or ambiguous option, or a value it does not take"},
        {{"-x", "A", "B"}, "-x: unknown or ambiguous option, or a value it does not take"},
        {{"-t"}, "-t: needs a value"},
        {{"A", "B", "--tolerance"}, "--tolerance: needs a value"},
        {{"A", "B", "--horizontal"}, "--horizontal: needs a value"},
        {{"A", "B", "--vertical"}, "--vertical: needs a value"},
        {{"A", "B", "--csv"}, "--csv: needs a value"},
        {{"A", "B", "--svg"}, "--svg: needs a value"},
        {{"-t", "abc", "A", "B"}, "-t: 'abc' is not a number of metres, 0 or more"},
        {{"-tabc", "A", "B"}, "-t: 'abc' is not a number of metres, 0 or more"},
        {{"A", "-t-1", "B"}, "-t: '-1' is not a number of metres, 0 or more"},
        {{"--tolerance=abc", "A", "B"}, "--tolerance: 'abc' is not a number of metres, 0 or more"},
        {{"-t", "-0.01", "A", "B"}, "-t: '-0.01' is not a number of metres, 0 or more"},
        {{"-t", "inf", "A", "B"}, "-t: 'inf' is not a number of metres, 0 or more"},
        {{"-t", "nan", "A", "B"}, "-t: 'nan' is not a number of metres, 0 or more"},
        {{"-t", "0x10", "A", "B"}, "-t: '0x10' is not a number of metres, 0 or more"},
        {{"-t", "1e999", "A", "B"}, "-t: '1e999' is not a number of metres, 0 or more"},
        {{"-t", "1e-10000", "A", "B"}, "-t: '1e-10000' is not a number of metres, 0 or more"},
        {{"-t", "", "A", "B"}, "-t: '' is not a number of metres, 0 or more"},
        {{"--vertical", "1,5", "A", "B"}, "--vertical: '1,5' is not a number of metres, 0 or more"},
        {{"--list=yes", "A", "B"}, "--list: takes no value"},
        // ambiguous: --help or --horizontal
        {{"--h", "A", "B"}, "--h: unknown or ambiguous option, or a value it does not take"},
        {{"--csv", "", "A", "B"}, "--csv: empty file name"},
        {{"--csv", "-", "--svg", "-", "A", "B"}, "-: only one of --csv and --svg can go to standard output"},
        {{"--csv", "x", "--svg", "x", "A", "B"}, "x: --csv and --svg name the same file"},
        {{"--match-radius", "0", "A", "B"}, "--match-radius: '0' is not a number of metres, or two with a comma, each more than 0"},
        {{"--match-radius", "-1", "A", "B"}, "--match-radius: '-1' is not a number of metres, or two with a comma, each more than 0"},
        {{"--match-radius", "0.5,0", "A", "B"}, "--match-radius: '0.5,0' is not a number of metres, or two with a comma, each more than 0"},
        {{"--match-radius", "0.5,0.2,0.1", "A", "B"}, "--match-radius: '0.5,0.2,0.1' is not a number of metres, or two with a comma, each more than 0"},
        {{"--match-radius", ",0.5", "A", "B"}, "--match-radius: ',0.5' is not a number of metres, or two with a comma, each more than 0"},
        {{"--match-radius", "1e999", "A", "B"}, "--match-radius: '1e999' is not a number of metres, or two with a comma, each more than 0"},
        {{"--sigma", "0", "A", "B"}, "--sigma: '0' is not a number of metres, or two with a comma, each more than 0"},
        {{"--sigma", "0.005,", "A", "B"}, "--sigma: '0.005,' is not a number of metres, or two with a comma, each more than 0"},
        {{"--sigma", "nan", "A", "B"}, "--sigma: 'nan' is not a number of metres, or two with a comma, each more than 0"},
        {{"--fit", "Helmerts", "A", "B"}, "--fit: 'Helmerts' is not shift, rigid, helmert or similarity"},
        {{"--fit", "", "A", "B"}, "--fit: '' is not shift, rigid, helmert or similarity"},
        {{"--fit"}, "--fit: needs a value"},
        {{"--stable", "S.TXT", "A", "B"}, "--stable: names the stations of a fit: --fit is needed"},
        {{"--fit", "shift", "--stable", "", "A", "B"}, "--stable: empty file name"},
        {{"--columns", "PZEN", "A", "B"}, "--columns: 'PZEN' is not PNEZD, PENZD, PNEZ, PENZ or NEZ"},
        {{"--columns", "", "A", "B"}, "--columns: '' is not PNEZD, PENZD, PNEZ, PENZ or NEZ"},
        {{"--report", "", "A", "B"}, "--report: empty file name"},
        {{"--report=", "A", "B"}, "--report: empty file name"},
        {{"--dxf", "p", "--report", "p", "A", "B"}, "p: --dxf and --report name the same file"},
        {{"--fit", "shift", "--csv", "-", "--parameters", "-", "A", "B"},
         "-: only one of --csv and --parameters can go to standard output"},
        {{"--parameters", "p.json", "A", "B"}, "--parameters: writes the fit: --fit is needed"},
        {{"--apply", "f.json", "A"}, "usage: --apply needs two files, IN and OUT"},
        {{"--apply", "f.json", "--fit", "shift", "A", "B"},
         "--apply: writes IN transformed to OUT and compares nothing: --fit is not taken with it"},
        {{"--apply", "f.json", "--csv", "c", "A", "B"},
         "--apply: writes IN transformed to OUT and compares nothing: --csv is not taken with it"},
    };
    for (const auto& c : cases) {
        check::Options o;
        std::string shown;
        // The quotes keep an empty argument visible in a failure: '--csv' '' 'A' 'B'.
        for (const std::string& a : c.args) shown += "'" + a + "' ";
        // GoogleTest allows one capture of standard error at a time. The check before
        // GetCapturedStderr is therefore an EXPECT: an ASSERT would return with the capture still
        // open and upset the next one.
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(c.args, &o), 2) << shown;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "stadiff-check: " + c.message + "\nTry 'stadiff-check --help' for more information.\n")
            << shown;
    }
}

TEST(Options, TheFileOptions) {
    check::Options o;
    // --fit is part of this line because --parameters is refused without it.
    ASSERT_EQ(parse({"--report", "r.txt", "--columns", "penzd", "--skip-bad-lines", "--fit", "rigid", "--transformed",
                     "t.csv", "--parameters=p.json", "--dxf", "p.dxf", "A", "B"},
                    &o),
              -1);
    EXPECT_EQ(o.files.report, "r.txt");
    // The column order is accepted in lower case and stored in capitals.
    EXPECT_EQ(o.files.columns, "PENZD");
    EXPECT_TRUE(o.files.skip_bad_lines);
    EXPECT_EQ(o.files.transformed, "t.csv");
    EXPECT_EQ(o.files.parameters, "p.json");
    EXPECT_EQ(o.files.dxf, "p.dxf");
    EXPECT_EQ(o.files.apply, "");
    o = {};
    // With --apply the two names are IN and OUT, held in the same first and second fields.
    // --columns and --negative-elevations may go with it, unlike --fit and --csv, which the table
    // above shows refused.
    ASSERT_EQ(parse({"--apply", "fit.json", "--columns", "NEZ", "--negative-elevations", "IN.csv", "OUT.XYZ"}, &o), -1);
    EXPECT_EQ(o.files.apply, "fit.json");
    EXPECT_EQ(o.first, "IN.csv");
    EXPECT_EQ(o.second, "OUT.XYZ");
}

TEST(Options, TheAnalysisOptions) {
    check::Options o;
    ASSERT_EQ(parse({"A", "B"}, &o), -1);
    EXPECT_FALSE(o.analysis.match_radius);
    EXPECT_FALSE(o.analysis.fit);
    EXPECT_FALSE(o.analysis.sigma);
    o = {};
    // --stable is accepted here only because a fit is asked for. In a pair such as 0.003,0.005 the
    // horizontal value comes first, then the vertical.
    ASSERT_EQ(parse({"--match-radius", "0.5", "--fit=similarity", "--stable", "S.TXT", "--sigma", "0.003,0.005",
                     "A", "B"},
                    &o),
              -1);
    EXPECT_EQ(o.analysis.match_radius->first.text(), "0.5000");
    EXPECT_FALSE(o.analysis.match_radius->second) << "no vertical radius unless given";
    // radius() counts in tenths of a millimetre, so 0.5 m is 5000.
    EXPECT_EQ(o.analysis.radius().horizontal, 5000);
    EXPECT_FALSE(o.analysis.radius().vertical);
    EXPECT_EQ(*o.analysis.fit, check::Model::similarity);
    EXPECT_EQ(o.analysis.stable, "S.TXT");
    // sigmas() is in metres, unlike radius(). The comparison is exact, so the parsed value must be
    // the very double the compiler makes of 0.003.
    EXPECT_EQ(o.analysis.sigmas().horizontal, 0.003);
    EXPECT_EQ(o.analysis.sigmas().vertical, 0.005);
    o = {};
    // The second number of a pair may lack its leading zero: .2 m becomes 2000 tenths of a
    // millimetre.
    ASSERT_EQ(parse({"--match-radius=0.5,.2", "--sigma", "1e-3", "--fit", "shift", "--fit", "rigid", "A", "B"}, &o), -1);
    EXPECT_EQ(*o.analysis.radius().vertical, 2000);
    EXPECT_EQ(o.analysis.vertical_sigma().text(), "0.0010") << "SZ is S when left out";
    EXPECT_EQ(*o.analysis.fit, check::Model::rigid) << "the last one counts";
    for (const char* name : {"Helmert", "HELMERT", "hElMeRt"}) {
        o = {};
        ASSERT_EQ(parse({"--fit", name, "A", "B"}, &o), -1) << name;
        EXPECT_EQ(*o.analysis.fit, check::Model::helmert) << "a model's name in any case";
    }
}

// An option given a value it does not take is named as written.
TEST(Options, AValueGivenToAnOptionWithoutOne) {
    // Here the message is the whole first line, program name included. A known option is told it
    // takes no value, even when abbreviated as --vers; an unknown one gets the general message,
    // without its "=1". --help=x is an error too and does not end with status 0.
    const struct {
        const char* arg;
        const char* message;
    } cases[] = {
        {"--help=x", "stadiff-check: --help: takes no value\n"},
        {"--vers=1", "stadiff-check: --vers: takes no value\n"},
        {"--list=yes", "stadiff-check: --list: takes no value\n"},
        {"--negative-elevations=1", "stadiff-check: --negative-elevations: takes no value\n"},
        {"--nonsense=1", "stadiff-check: --nonsense: unknown or ambiguous option, or a value it does not take\n"},
    };
    for (const auto& c : cases) {
        check::Options o;
        testing::internal::CaptureStderr();
        // Two file names are always given, so the status 2 cannot come from missing files.
        EXPECT_EQ(parse({c.arg, "A", "B"}, &o), 2) << c.arg;
        std::string err = testing::internal::GetCapturedStderr();
        // Keeps the first line with its newline. If there were none, npos + 1 wraps to 0 and the
        // empty result fails the comparison.
        EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.message);
    }
}

// A tolerance keeps every digit given; a value shown at 4 decimals is
// beyond it when its digits are greater.
TEST(Tolerance, ExactToTheLastDigitGiven) {
    const struct {
        const char* text;
        const char* shown;  // as written at 4 decimals
        // What text() gives back: at least four decimals, and beyond the fourth only as far as the
        // last digit that is not zero, so 0.010050 becomes 0.01005 and 5. becomes 5.0000.
        const char* exact;
        // Equal is not beyond, and the sign of the shown value does not count. Against 0.01005,
        // 0.0100 is within and 0.0101 beyond. The 1e20 rows need a comparison by digits: doubles
        // there lie 16384 apart, so 1e20 and 1e20 + 0.0001 would be the same number.
        bool beyond;
    } cases[] = {
        {"0.01", "0.0100", "0.0100", false},
        {"0.01", "-0.0100", "0.0100", false},
        {"0.01", "0.0101", "0.0100", true},
        {"0.01", "-0.0101", "0.0100", true},
        {".01", "0.0099", "0.0100", false},
        {"1e-2", "0.0101", "0.0100", true},
        {"0.01005", "0.0100", "0.01005", false},
        {"0.01005", "0.0101", "0.01005", true},
        {"0.010050", "0.0101", "0.01005", true},
        {"0", "0.0000", "0.0000", false},
        {"-0", "0.0001", "0.0000", true},
        {"0.00001", "0.0000", "0.00001", false},
        {"0.00001", "0.0001", "0.00001", true},
        {"5", "4.9999", "5.0000", false},
        {"5.", "5.0001", "5.0000", true},
        {"+12.5E1", "125.0000", "125.0000", false},
        {"12.5E1", "9999.0000", "125.0000", true},
        {"1e5", "123456.7000", "100000.0000", true},
        {"1e20", "99999999999999999999.9999", "100000000000000000000.0000", false},
        {"1e20", "100000000000000000000.0001", "100000000000000000000.0000", true},
        {"0.0", "0.0000", "0.0000", false},
    };
    for (const auto& c : cases) {
        std::optional<check::Length> t = check::Length::parse(c.text);
        // Parsing gives an empty optional for text it refuses, so this must stop the test before t
        // is dereferenced.
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(t->text(), c.exact) << c.text;
        EXPECT_EQ(t->exceeded_by(c.shown), c.beyond) << c.text << " against " << c.shown;
    }
    EXPECT_EQ(check::Length::parse("0.01")->metres(), 0.01);
    EXPECT_EQ(check::Length::parse("-0")->metres(), 0.0);
    // Needed beside the comparison above, which -0.0 would also pass, because -0.0 == 0.0.
    EXPECT_FALSE(std::signbit(check::Length::parse("-0")->metres()));
}

// The same digits in tenths of a millimetre, rounded down as a limit (and
// twice it, for the bands); beyond 10^14 m held there.
TEST(Length, InTenthsOfAMillimetre) {
    const struct {
        const char* text;
        // The doubling comes before the rounding: 0.01005 m is 100.5 tenths of a millimetre, so
        // the floor is 100 but twice is 201, not 200. For 0.010049 it is 100.49, giving 100 and
        // 200. From 1e14 m up, the results stay at 1e18 and 2e18.
        double floor, twice;
    } cases[] = {
        {"0.0100", 100, 200},
        {"0.01005", 100, 201},
        {"0.0101", 101, 202},
        {"0.010049", 100, 200},
        {"0.00305", 30, 61},
        {"1e-9", 0, 0},
        {"0", 0, 0},
        {"12345.67891", 123456789, 246913578},
        {"1e14", 1e18, 2e18},
        {"1e20", 1e18, 2e18},
        {"1e305", 1e18, 2e18},
    };
    for (const auto& c : cases) {
        std::optional<check::Length> l = check::Length::parse(c.text);
        ASSERT_TRUE(l) << c.text;
        EXPECT_EQ(l->floor_tenths(), c.floor) << c.text;
        EXPECT_EQ(l->twice_floor_tenths(), c.twice) << c.text;
    }
}

// Writes a whole number of units as decimal text without floating point, so no rounding can
// disturb the comparison: 123456 with 4 decimals gives 12.3456.
std::string with_decimals(unsigned long long units, int decimals) {
    std::string digits = std::to_string(units);
    // Pads to one digit more than the decimals: 5 with 4 decimals becomes 00005, then 0.0005.
    // Without it the unsigned subtraction in the next line could wrap round and insert would
    // throw.
    if (digits.size() <= static_cast<std::size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
    return digits.insert(digits.size() - decimals, ".");
}

// Tolerances of up to 8 decimals against values near them, by whole units
// of 1e-8 m: the value is beyond when its units exceed the tolerance's.
TEST(Tolerance, AgreesWithWholeUnitsAtRandom) {
    // A fixed seed, and remainders instead of a library distribution, give the same cases on every
    // run and platform, so a failure can be repeated.
    std::mt19937_64 random(18);
    for (int i = 0; i < 20000; ++i) {
        unsigned long long t = random() % 10'000'000'000ULL;  // up to 100 m, in 1e-8 m
        int decimals = 4 + static_cast<int>(random() % 5);
        // step is 10^(8 - decimals), and t is cut down to a multiple of it so that the text holds
        // t exactly. With 6 decimals step is 100: 123456789 becomes 123456700, written 1.234567.
        unsigned long long step = 1;
        for (int d = decimals; d < 8; ++d) step *= 10;
        t -= t % step;
        // Picks a value within two units of 1e-4 m of the tolerance, where a wrong comparison
        // would show. The sum is signed because a small t can take it below zero, which the next
        // line raises to 0.
        long long near = static_cast<long long>(t / 10000) + static_cast<long long>(random() % 5) - 2;
        unsigned long long shown = near < 0 ? 0 : static_cast<unsigned long long>(near);  // in 1e-4 m
        std::string text = with_decimals(t / step, decimals);
        std::optional<check::Length> tolerance = check::Length::parse(text);
        ASSERT_TRUE(tolerance) << text;
        // The sign is drawn at random and left out of the expected result, since only the size
        // counts.
        std::string value = (random() % 2 ? "-" : "") + with_decimals(shown, 4);
        // Both sides are in 1e-8 m. For t = 123456700, shown = 12345 gives 123450000, not beyond,
        // and 12346 gives 123460000, beyond. ASSERT ends the test at the first disagreement
        // instead of reporting up to 20000.
        ASSERT_EQ(tolerance->exceeded_by(value), shown * 10000 > t) << text << " against " << value;
    }
}

TEST(Options, HelpAndVersionEndWithStatus0) {
    // Each option is given alone, so help and version must be answered before the two missing
    // files are complained of.
    for (const char* option : {"--help", "-h", "--version", "-V"}) {
        check::Options o;
        testing::internal::CaptureStdout();
        EXPECT_EQ(parse({option}, &o), 0) << option;
        std::string out = testing::internal::GetCapturedStdout();
        // Looks only for the program's name, so the help text and the version number can change
        // without breaking the test.
        EXPECT_NE(out.find("stadiff-check"), std::string::npos) << option;
    }
}

}  // namespace
