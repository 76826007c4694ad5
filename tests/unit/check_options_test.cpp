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
