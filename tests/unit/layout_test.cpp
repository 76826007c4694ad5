// The layout notation and the walk: which records a layout yields, where
// its data fields fall, and how the walk finishes and restarts.
#include "records/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using records::Field;
using records::FieldKind;
using records::Layout;
using records::Status;

// Writes down what the walk performs, one token per event.
class Trace final {
public:
    std::string log;
    Status literal(std::string_view raw) {
        log.append("'").append(raw).append("'");
        return 0;
    }
    Status advance(int n) {
        log += std::to_string(n) + "X";
        return 0;
    }
    Status record_end() {
        log += "|";
        return 0;
    }
};

std::string walk(const Layout& layout, int items) {
    Trace t;
    records::Walk<Trace> w;
    records::walk_begin(w, layout, t);
    for (int i = 0; i < items; ++i) {
        Field f;
        records::walk_next_field(w, &f);
        t.log += f.kind == FieldKind::real ? "F" : f.kind == FieldKind::text ? "A" : f.kind == FieldKind::integer ? "I" : "?";
        t.log += std::to_string(f.width);
    }
    records::walk_finish(w);
    return t.log;
}

TEST(Layout, ProgramLayoutsWalkAsTheirRecordsNeed) {
    struct Case {
        const char* layout;
        int items;
        const char* trace;
    } cases[] = {
        {"(' INPUT OUTPUT FILE NAME')", 0, "' INPUT OUTPUT FILE NAME'|"},
        {"(' A',/,' B',/)", 0, "' A'|' B'||"},
        {"(' FILE ',A,/,' MINUS',/,' FILE ',A,/,/,'  STATION')", 2,
         "' FILE 'A0|' MINUS'|' FILE 'A0||'  STATION'|"},
        // The walk stops at the fourth field for want of an item.
        {"(1X,A8,1X,F11.4,1X,F11.4,1X,F11.4)", 3, "1XA81XF111XF111X|"},
        {"(1X,A8,1X,F11.4,1X,F11.4,1X,F11.4)", 4, "1XA81XF111XF111XF11|"},
        {"(1X,A8,1X,11X,1X,11X,1X,F11.4)", 2, "1XA81X11X1X11X1XF11|"},
        {"(3X,I1,F14.4,F13.4,F11.4)", 4, "3XI1F14F13F11|"},
        // Items left at the closing parenthesis start a new record from the top.
        {"(' X',I1)", 3, "' X'I1|' X'I1|' X'I1|"},
        // Text after the balancing parenthesis is not part of the layout.
        {"(3X,I1,1X,A)junk", 2, "3XI11XA0|"},
        {" ( 3 X , I 1 ) ", 1, "3XI1|"},
        {"('IT''S')", 0, "'IT''S'|"},
        // Letters in either case, blanks among a number's digits.
        {"(3x,i1,f1 4.4,a)", 3, "3XI1F14A0|"},
    };
    for (const Case& c : cases) {
        Layout layout(c.layout);
        ASSERT_TRUE(layout.valid()) << c.layout;
        EXPECT_EQ(walk(layout, c.items), c.trace) << c.layout;
    }
}

TEST(Layout, RejectsWhatIsNotALayout) {
    for (const char* text : {"", "1X", "(1X", "('open)", "(Q)", "(F11)", "(F11.)", "(I)", "(A0)",
                             "(1X,,A)", "(X)", "(F300.4)", "()", "(3)", "(I0)", "(F11.31)", "(1X A)", "(A256)",
                             "(999999X)", "(1X,A8", "(F11.4,)"}) {
        EXPECT_FALSE(Layout(text).valid()) << text;
    }
    std::string many = "(1X";
    for (int i = 1; i < Layout::max_elements; ++i) many += ",1X";
    EXPECT_TRUE(Layout(many + ")").valid());
    EXPECT_FALSE(Layout(many + ",1X)").valid()) << "one element more than a layout holds";
}

TEST(Layout, ALayoutWithoutFieldsTakesNoItem) {
    Layout layout("(' ONLY TEXT')");
    Trace t;
    records::Walk<Trace> w;
    records::walk_begin(w, layout, t);
    Field f;
    records::walk_next_field(w, &f);
    EXPECT_EQ(f.kind, FieldKind::none);
    EXPECT_EQ(t.log, "");
    records::walk_finish(w);
    EXPECT_EQ(t.log, "' ONLY TEXT'|");
}

}  // namespace
