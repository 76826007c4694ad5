// stadiff-check's command line: GNU-style options, their values, and the
// exit status 2 for anything that cannot be used.
#include "check/options.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(*o.tolerances.horizontal, 0.01);
    EXPECT_EQ(*o.tolerances.vertical, 0.01);
    EXPECT_EQ(o.csv, "out.csv");
    EXPECT_EQ(o.svg, "p.svg");
    EXPECT_TRUE(o.list);

    o = {};
    ASSERT_EQ(parse({"--tolerance=0.05", "--vertical", "0.02", "--hor=0", "A", "B"}, &o), -1);
    EXPECT_EQ(*o.tolerances.horizontal, 0.0) << "an abbreviation; the last one counts";
    EXPECT_EQ(*o.tolerances.vertical, 0.02);

    o = {};
    ASSERT_EQ(parse({"-t1e-3", "--", "-A", "B"}, &o), -1);
    EXPECT_EQ(*o.tolerances.vertical, 0.001);
    EXPECT_EQ(o.first, "-A") << "after --, a name";

    o = {};
    ASSERT_EQ(parse({"--csv", "-", "A", "B"}, &o), -1);
    EXPECT_EQ(o.csv, "-");
}

// Each case with the whole of standard error it gives: one message, then
// the pointer to --help.
TEST(Options, UnusableCommandLinesEndWithStatus2) {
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
        {{"A", "B", "--horizontal"}, "--horizontal: needs a value"},
        {{"A", "B", "--vertical"}, "--vertical: needs a value"},
        {{"A", "B", "--csv"}, "--csv: needs a value"},
        {{"A", "B", "--svg"}, "--svg: needs a value"},
        {{"-t", "abc", "A", "B"}, "-t: 'abc' is not a number of metres, 0 or more"},
        {{"-t", "-0.01", "A", "B"}, "-t: '-0.01' is not a number of metres, 0 or more"},
        {{"-t", "inf", "A", "B"}, "-t: 'inf' is not a number of metres, 0 or more"},
        {{"-t", "nan", "A", "B"}, "-t: 'nan' is not a number of metres, 0 or more"},
        {{"-t", "0x10", "A", "B"}, "-t: '0x10' is not a number of metres, 0 or more"},
        {{"-t", "1e999", "A", "B"}, "-t: '1e999' is not a number of metres, 0 or more"},
        {{"-t", "", "A", "B"}, "-t: '' is not a number of metres, 0 or more"},
        {{"--vertical", "1,5", "A", "B"}, "--vertical: '1,5' is not a number of metres, 0 or more"},
        {{"--list=yes", "A", "B"}, "--list: unknown or ambiguous option, or a value it does not take"},
        // ambiguous: --help or --horizontal
        {{"--h", "A", "B"}, "--h: unknown or ambiguous option, or a value it does not take"},
        {{"--csv", "", "A", "B"}, "--csv: empty file name"},
        {{"--csv", "-", "--svg", "-", "A", "B"}, "-: only one of --csv and --svg can go to standard output"},
        {{"--csv", "x", "--svg", "x", "A", "B"}, "x: --csv and --svg name the same file"},
    };
    for (const auto& c : cases) {
        check::Options o;
        std::string shown;
        for (const std::string& a : c.args) shown += "'" + a + "' ";
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(c.args, &o), 2) << shown;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "stadiff-check: " + c.message + "\nTry 'stadiff-check --help' for more information.\n")
            << shown;
    }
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
