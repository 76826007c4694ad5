// Splitting a one-string command line into the arguments after the program
// name: blanks, quoted stretches, doubled quotes and backslash runs.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct Case {
    const char* what;
    std::string_view line;
    // No argument at all, {}, and one empty argument, {""}, are different results.
    Args args;
};

void check(const Case& c) {
    // Names the case, since a failure below would otherwise point only at this shared helper; the
    // brackets show blanks at either end of the line.
    SCOPED_TRACE(std::string(c.what) + ": [" + std::string(c.line) + "]");
    EXPECT_EQ(platform::split_command_line(c.line), c.args);
}

// The name has rules of its own: a quote counts only as its first character, and a backslash does
// not escape the closing quote. In PR"OG A" B the name is PR"OG, and the quote after A opens a
// stretch that holds the blank, giving the one argument A B.
TEST(SplitCommandLine, ProgramNameIsLeftOut) {
    const Case cases[] = {
        {"empty line", "", {}},
        {"program only", "STADIFF", {}},
        {"program and blanks", "STADIFF  \t ", {}},
        {"unquoted name ends at a blank", "STADIFF A B", {"A", "B"}},
        {"unquoted name ends at a tab", "STADIFF\tA", {"A"}},
        {"line starting with a blank has an empty name", " A B", {"A", "B"}},
        {"quoted name holds blanks", R"("C:\SURVEY TOOLS\STADIFF.EXE" A)", {"A"}},
        {"quoted name ends at the next quote, not at a backslash", R"("C:\X\" A)", {"A"}},
        {"arguments begin right after the closing quote", R"("PROG"A B)", {"A", "B"}},
        {"a quote right after the closing quote opens a stretch", R"("PROG""A B")", {"A B"}},
        {"quoted name without a closing quote takes the line", R"("PROG A B)", {}},
        {"a quote inside an unquoted name means nothing", R"(PR"OG A" B)", {"A B"}},
    };
    for (const Case& c : cases) check(c);
}

TEST(SplitCommandLine, BlanksAndTabsSeparateArguments) {
    // The literal with \x0b is split before C because C is a hexadecimal digit and would be read
    // as part of the escape.
    const Case cases[] = {
        {"runs of blanks and tabs", "P  A \t\tB\t C", {"A", "B", "C"}},
        {"trailing blanks make no argument", "P A \t ", {"A"}},
        {"other control characters stay in the argument", "P A\r\nB\x0b" "C", {"A\r\nB\x0b" "C"}},
    };
    for (const Case& c : cases) check(c);
}

TEST(SplitCommandLine, QuotedStretches) {
    // Of four quotes the first opens a stretch, the next two give one quote and close it, and the
    // fourth opens another, so the blank and A join the same argument. With three, the blank
    // separates.
    const Case cases[] = {
        {"blanks and tabs inside a stretch", "P \"A B\tC\" D", {"A B\tC", "D"}},
        {"stretches inside an argument", R"(P A"B C"D E)", {"AB CD", "E"}},
        {"empty quoted argument", R"(P "")", {""}},
        {"empty quoted arguments among others", R"(P "" A "")", {"", "A", ""}},
        {"two quotes outside a stretch open and close it", R"(P A""B)", {"AB"}},
        {"stretch left open at the end of the line", R"(P "A B)", {"A B"}},
        {"two quotes inside a stretch give one quote", R"(P "A""B")", {"A\"B"}},
        {"two quotes inside a stretch also close it", R"(P "A""B C")", {"A\"B", "C"}},
        {"three quotes: a quote, then outside", R"(P """ A)", {"\"", "A"}},
        {"four quotes: a quote, then a stretch opened", R"(P """" A)", {"\" A"}},
    };
    for (const Case& c : cases) check(c);
}

TEST(SplitCommandLine, BackslashRuns) {
    // Before a quote, each pair of backslashes gives one, and an odd one left over makes the quote
    // literal. In "A\\""B C" the pair gives one backslash, then the doubled quote gives a quote
    // and closes the stretch, so the blank before C separates.
    const Case cases[] = {
        {"lone backslash stays", R"(P A\B)", {R"(A\B)"}},
        {"backslash run without a quote stays", R"(P A\\\B)", {R"(A\\\B)"}},
        {"backslash at the end stays", R"(P A\)", {R"(A\)"}},
        {"backslash before a blank stays and the blank separates", R"(P A\ B)", {R"(A\)", "B"}},
        {"backslashes inside a stretch without a quote stay", R"(P "A\\B")", {R"(A\\B)"}},
        {"one backslash and a quote: a literal quote", R"(P A\"B)", {R"(A"B)"}},
        {"three backslashes and a quote", R"(P A\\\"B)", {R"(A\"B)"}},
        {"literal quote does not open a stretch", R"(P A\" B)", {"A\"", "B"}},
        {"literal quote inside a stretch does not close it", R"(P "A\" B")", {R"(A" B)"}},
        {"two backslashes and a quote: the quote opens", R"(P A\\"B C")", {R"(A\B C)"}},
        {"four backslashes and a quote: the quote closes", R"(P "A\\\\" B)", {R"(A\\)", "B"}},
        {"two backslashes before a doubled quote in a stretch", R"(P "A\\""B C")", {R"(A\"B)", "C"}},
        {"no backslash before a quote", R"(P "A"\B)", {R"(A\B)"}},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
