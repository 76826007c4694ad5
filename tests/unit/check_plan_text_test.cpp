// The plan view's texts: the characters a name's bytes stand for, their
// markup, the room a text takes in the plan's fonts and the lines a long
// text is broken into.
#include "check/plan/svg_text.h"
#include "check/plan/text_width.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::u32string characters(std::string_view bytes) {
    std::u32string out;
    check::Characters chars(bytes);
    for (char32_t c = 0; chars.next(&c);) out += c;
    return out;
}

std::string escaped(std::string_view bytes) {
    std::FILE* f = std::tmpfile();
    check::TextOut out(f);
    check::escaped(out, bytes);
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

TEST(PlanText, ANamesBytesAreUtf8WhereTheWholeNameIsElseLatin1) {
    const struct {
        const char* bytes;
        std::u32string characters;
    } cases[] = {
        {"SIT\xC3\x89" "1", U"SIT\u00C91"},
        {"CAF\xC9", U"CAF\u00C9"},                            // Latin-1
        {"\xF0\x9F\x93\x8D" "A", U"\U0001F4CDA"},             // four bytes
        {"\xC0\x80", U"\u00C0\u0080"},                        // an overlong NUL: Latin-1
        {"\xED\xA0\x80", U"\u00ED\u00A0\u0080"},              // a surrogate: Latin-1
        {"\xF4\x90\x80\x80", U"\u00F4\u0090\u0080\u0080"},    // past U+10FFFF: Latin-1
        {"\xC3\x89\xC3", U"\u00C3\u0089\u00C3"},              // cut short: all of it Latin-1
    };
    for (const auto& c : cases) EXPECT_EQ(characters(c.bytes), c.characters) << c.bytes;
}

TEST(PlanText, MarkupEscapedAndControlsShownAsQuestionMarks) {
    EXPECT_EQ(escaped("A<B>&\"C\""), "A&lt;B&gt;&amp;&quot;C&quot;");
    EXPECT_EQ(escaped("SIT\xC3\x89" "1"), "SIT&#xC9;1");
    EXPECT_EQ(escaped("CAF\xC9"), "CAF&#xC9;");
    EXPECT_EQ(escaped("A\x01\x7F\tB"), "A??\tB");
    EXPECT_EQ(escaped("\xC2\x85" "A\xEF\xBF\xBE"), "?A?") << "a C1 control, and U+FFFE, which XML forbids";
}

TEST(PlanText, WidthsAreTheWidestFontsRoundedToWholePixels) {
    // DejaVu Sans' digit, 0.637 em: 7.64 px at 12 px, 8 when hinted.
    EXPECT_DOUBLE_EQ(static_cast<double>(check::text_width("0123456789", 12)), 80);
    // Liberation Sans' C (0.723 em) is wider than DejaVu Sans' (0.699 em).
    EXPECT_NEAR(static_cast<double>(check::text_width("C", 100)), 72.3, 1e-9);
    // A character beyond ASCII takes at least the em.
    EXPECT_GE(check::text_width("\xC3\x89", 11), 11);
    EXPECT_EQ(check::text_width("", 12), 0);
}

TEST(PlanText, LongLinesBrokenAtBlanksAndLongWordsBetweenCharacters) {
    const struct {
        const char* text;
        long double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"stations: 5 in FIRST", 1000, {"stations: 5 in FIRST"}},
        {"stations: 5 in FIRST", 80, {"stations: 5 in", "FIRST"}},
        {"", 80, {""}},
        {"0123456789", 40, {"01234", "56789"}},  // 8 px a digit at 12 px
        {"0123456789", 3, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},  // a character at least
        {"\xC3\x89\xC3\x89\xC3\x89", 25, {"\xC3\x89\xC3\x89", "\xC3\x89"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = check::broken_lines(c.text, 12, c.width);
        EXPECT_EQ(lines, c.lines) << c.text;
        for (const std::string& line : lines) {
            if (line.size() > 1) {
                EXPECT_LE(check::text_width(line, 12), c.width) << line;
            }
        }
    }
}

}  // namespace
