// stadiff-check's command line: GNU-style options, their values, and the
// exit status 2 for anything that cannot be used.
#include "check/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

int parse(std::vector<std::string> args, check::Options* o) {
    args.insert(args.begin(), "stadiff-check");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return check::parse_options(static_cast<int>(args.size()), argv.data(), o);
}

TEST(Options, UsableCommandLines) {
    check::Options o;
    ASSERT_EQ(parse({"A", "B"}, &o), -1);
    EXPECT_EQ(o.first, "A");
    EXPECT_EQ(o.second, "B");
    EXPECT_FALSE(o.tolerances.horizontal);
    EXPECT_FALSE(o.list);

    o = {};
    ASSERT_EQ(parse({"-t", "0.01", "A", "--csv=out.csv", "B", "--svg", "p.svg", "--list"}, &o), -1);
    EXPECT_EQ(o.first, "A");
    EXPECT_EQ(o.second, "B");
    EXPECT_EQ(o.tolerances.horizontal->text(), "0.0100");
    EXPECT_EQ(o.tolerances.vertical->text(), "0.0100");
    EXPECT_EQ(o.csv, "out.csv");
    EXPECT_EQ(o.svg, "p.svg");
    EXPECT_TRUE(o.list);

    o = {};
    ASSERT_EQ(parse({"--tolerance=0.05", "--vertical", "0.02", "--hor=0", "A", "B"}, &o), -1);
    EXPECT_EQ(o.tolerances.horizontal->text(), "0.0000") << "an abbreviation; the last one counts";
    EXPECT_EQ(o.tolerances.vertical->text(), "0.0200");

    o = {};
    ASSERT_EQ(parse({"-t1e-3", "--", "-A", "B"}, &o), -1);
    EXPECT_EQ(o.tolerances.vertical->text(), "0.0010");
    EXPECT_EQ(o.first, "-A") << "after --, a name";

    o = {};
    ASSERT_EQ(parse({"--csv", "-", "A", "B"}, &o), -1);
    EXPECT_EQ(o.csv, "-");
    EXPECT_FALSE(o.negative_elevations);

    o = {};
    ASSERT_EQ(parse({"--negative", "A", "B"}, &o), -1);
    EXPECT_TRUE(o.negative_elevations);
}

TEST(Options, UnusableCommandLinesEndWithStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"A"},
        {"A", "B", "C"},
        {"--frobnicate", "A", "B"},
        {"-x", "A", "B"},
        {"-t"},
        {"A", "B", "--csv"},
        {"-t", "abc", "A", "B"},
        {"-t", "-0.01", "A", "B"},
        {"-t", "inf", "A", "B"},
        {"-t", "nan", "A", "B"},
        {"-t", "0x10", "A", "B"},
        {"-t", "1e999", "A", "B"},
        {"-t", "", "A", "B"},
        {"--vertical", "1,5", "A", "B"},
        {"--list=yes", "A", "B"},
        {"--h", "A", "B"},  // ambiguous: --help or --horizontal
        {"--csv", "", "A", "B"},
        {"--csv", "-", "--svg", "-", "A", "B"},
        {"--csv", "x", "--svg", "x", "A", "B"},
    };
    testing::internal::CaptureStderr();
    for (const auto& args : cases) {
        check::Options o;
        std::string shown;
        for (const std::string& a : args) shown += "'" + a + "' ";
        EXPECT_EQ(parse(args, &o), 2) << shown;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("stadiff-check: --frobnicate: unknown"), std::string::npos) << err;
    EXPECT_NE(err.find("stadiff-check: -t: 'abc' is not a number"), std::string::npos) << err;
    EXPECT_NE(err.find("stadiff-check: -t: needs a value"), std::string::npos) << err;
    EXPECT_NE(err.find("stadiff-check: --csv: needs a value"), std::string::npos) << err;
}

// An option given a value it does not take is named as written.
TEST(Options, AValueGivenToAnOptionWithoutOne) {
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
        EXPECT_EQ(parse({c.arg, "A", "B"}, &o), 2) << c.arg;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.message);
    }
}

// A tolerance keeps every digit given; a value shown at 4 decimals is
// beyond it when its digits are greater.
TEST(Tolerance, ExactToTheLastDigitGiven) {
    const struct {
        const char* text;
        const char* shown;  // as written at 4 decimals
        const char* exact;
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
        std::optional<check::Tolerance> t = check::Tolerance::parse(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(t->text(), c.exact) << c.text;
        EXPECT_EQ(t->exceeded_by(c.shown), c.beyond) << c.text << " against " << c.shown;
    }
    EXPECT_EQ(check::Tolerance::parse("0.01")->metres(), 0.01);
    EXPECT_EQ(check::Tolerance::parse("-0")->metres(), 0.0);
    EXPECT_FALSE(std::signbit(check::Tolerance::parse("-0")->metres()));
}

TEST(Options, HelpAndVersionEndWithStatus0) {
    for (const char* option : {"--help", "-h", "--version", "-V"}) {
        check::Options o;
        testing::internal::CaptureStdout();
        EXPECT_EQ(parse({option}, &o), 0) << option;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("stadiff-check"), std::string::npos) << option;
    }
}

}  // namespace
