// End-to-end tests of the lengths the user gives: a tolerance, a matching
// radius and a sigma are each taken exactly as written, decide the same
// way on the values as shown, and are printed as written in every heading.
#include "check_e2e/check_e2e.h"

namespace check_e2e {
namespace {

using harness::TempDir;

// W differs by 0.0100 in E and Z, X by 0.0101; P1 lies 0.0100 from Q1 and
// P2 0.0101 from Q2, each pair far from the other. The bands count the
// pairs by position among the compared.
void write_boundary_files(const TempDir& dir) {
    write_files(dir,
                {{"W", "1000.0100", "2000.0000", "100.0100"},
                 {"X", "1010.0101", "2000.0000", "100.0101"},
                 {"P1", "1100.0000", "2000.0000", "100.0000"},
                 {"P2", "1200.0000", "2000.0000", "100.0000"}},
                {{"W", "1000.0000", "2000.0000", "100.0000"},
                 {"X", "1010.0000", "2000.0000", "100.0000"},
                 {"Q1", "1100.0100", "2000.0000", "100.0000"},
                 {"Q2", "1200.0101", "2000.0000", "100.0000"}});
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Lengths, EachLengthIsOneExactLimitComparedAndPrintedOneWay) {
    const struct {
        const char* length;
        const char* shown;     // as every heading prints it
        const char* beyond;    // the beyond list's heading, and its stations
        const char* bands;     // the horizontal band line after the tolerance
        const char* pairs;     // the position pairs' count
        const char* ambiguous;
        const char* significant;
    } cases[] = {
        {"0.0100", "0.0100", "Beyond tolerance: 1 station, largest first\n",
         "         3     66.7 %     33.3 %      0.0 %", "1 pair", "0 stations of FIRST", "0 stations"},
        {"0.01005", "0.01005", "Beyond tolerance: 1 station, largest first\n",
         "         3     66.7 %     33.3 %      0.0 %", "1 pair", "0 stations of FIRST", "0 stations"},
        {"0.0101", "0.0101", "Beyond tolerance: 0 stations\n", "         4    100.0 %      0.0 %      0.0 %",
         "2 pairs", "0 stations of FIRST", "0 stations"},
        {"1e20", "100000000000000000000.0000", "Beyond tolerance: 0 stations\n",
         "         2    100.0 %      0.0 %      0.0 %", "0 pairs", "2 stations of FIRST", "0 stations"},
        {"1e-9", "0.000000001", "Beyond tolerance: 2 stations, largest first\n",
         "         2      0.0 %      0.0 %    100.0 %", "0 pairs", "0 stations of FIRST", "2 stations"},
    };
    TempDir dir;
    write_boundary_files(dir);
    for (const auto& c : cases) {
        std::string l = c.length, shown = c.shown;
        harness::Result r = check(dir, {"-t", l, "--match-radius", l, "--sigma", l, "--svg", "plan.svg", "A", "B"});
        bool passed = holds(c.beyond, ": 0 ") && std::string(c.significant) == "0 stations";
        EXPECT_EQ(r.exit_code, passed ? 0 : 1) << l << r.err;
        EXPECT_EQ(r.err, "") << l;
        const std::string& out = r.out;
        EXPECT_TRUE(holds(out, "Tolerances: horizontal " + shown + " m, vertical " + shown + " m\n")) << l << out;
        EXPECT_TRUE(holds(out, c.beyond)) << l << out;
        EXPECT_EQ(holds(out, "  X       "), std::string(c.beyond).find(": 0") == std::string::npos) << l << out;
        EXPECT_TRUE(holds(out, "  horizontal  " + std::string(shown.size() < 11 ? 11 - shown.size() : 0, ' ') + shown +
                                   c.bands))
            << l << out;
        EXPECT_TRUE(holds(out, "Matched by position (within " + shown + " m): " + c.pairs)) << l << out;
        EXPECT_TRUE(holds(out, "Ambiguous by position: " + std::string(c.ambiguous))) << l << out;
        EXPECT_TRUE(holds(out, "Significant at 95 % (sigma of a coordinate " + shown + " m, of Z " + shown +
                                   " m): " + c.significant))
            << l << out;
        EXPECT_TRUE(holds(dir.read("plan.svg"), "tolerances: horizontal " + shown + " m, vertical " + shown + " m"))
            << l;
    }
    // The vertical radius and sigma go the same way as the horizontal ones.
    harness::Result r = check(dir, {"--match-radius", "1,0.01005", "--sigma", "1,0.01005", "A", "B"});
    EXPECT_TRUE(holds(r.out, "Matched by position (within 1.0000 m, 0.01005 m vertically): 2 pairs")) << r.out;
    EXPECT_TRUE(holds(r.out, "(sigma of a coordinate 1.0000 m, of Z 0.01005 m)")) << r.out;
}

TEST(Lengths, NegativeLengthsAreRefusedByEveryOption) {
    TempDir dir;
    write_boundary_files(dir);
    for (const char* length : {"-0.0100", "-0.01005", "-0.0101", "-1e20", "-1e-9"}) {
        std::string l = length;
        const struct {
            std::string option, message;
        } cases[] = {
            {"--tolerance=", "--tolerance: '" + l + "' is not a number of metres, 0 or more"},
            {"--horizontal=", "--horizontal: '" + l + "' is not a number of metres, 0 or more"},
            {"--vertical=", "--vertical: '" + l + "' is not a number of metres, 0 or more"},
            {"--match-radius=",
             "--match-radius: '" + l + "' is not a number of metres, or two with a comma, each more than 0"},
            {"--sigma=", "--sigma: '" + l + "' is not a number of metres, or two with a comma, each more than 0"},
        };
        for (const auto& c : cases) {
            harness::Result r = check(dir, {c.option + l, "A", "B"});
            EXPECT_EQ(r.exit_code, 2) << c.option << l;
            EXPECT_EQ(r.out, "") << c.option << l;
            EXPECT_TRUE(holds(r.err, "stadiff-check: " + c.message + "\n")) << c.option << l << "\n" << r.err;
        }
    }
}

}  // namespace
}  // namespace check_e2e
