// Text widths. A character's advance is the larger of DejaVu Sans' and
// Liberation Sans', in thousandths of the font size; a renderer that hints
// rounds each advance to a whole pixel, one that does not keeps it as it
// is, and the wider of the two is taken.
#include "check/plan/text_width.h"

#include "check/plan/svg_text.h"

#include <algorithm>
#include <cmath>

namespace check {
namespace {

// The printable ASCII characters, from the blank.
constexpr short ascii_advance[95] = {
    318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 337,
    637, 637, 637, 637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 557,
    1016, 685, 687, 723, 771, 667, 611, 778, 752, 295, 500, 667, 558, 863, 749, 788,
    667, 788, 723, 667, 611, 732, 685, 989, 686, 667, 686, 391, 337, 391, 838, 557,
    500, 613, 635, 550, 635, 616, 353, 635, 634, 278, 278, 580, 278, 975, 634, 612,
    635, 635, 412, 521, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637, 838,
};

// No Latin-1 letter is wider than the em; beyond them, a character may come
// from another font altogether.
long double advance(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return ascii_advance['?' - 0x20];  // shown as "?"
    if (c < 0x7F) return ascii_advance[c - 0x20];
    return c <= 0xFF ? 1000 : 1500;
}

long double pixels(char32_t c, long double font_px) {
    long double exact = advance(c) * font_px / 1000;
    return std::max(exact, std::round(exact));
}

}  // namespace

long double text_width(std::string_view text, long double font_px) {
    long double width = 0;
    Characters characters(text);
    for (char32_t c = 0; characters.next(&c);) width += pixels(c, font_px);
    return width;
}

std::vector<std::string> broken_lines(std::string_view text, long double font_px, long double width) {
    std::vector<std::string> lines(1);
    auto fits = [&](std::string_view s) { return text_width(s, font_px) <= width; };
    while (!text.empty()) {
        std::size_t blank = text.find(' ');
        std::string_view word = text.substr(0, blank);
        std::string& line = lines.back();
        std::string joined = line.empty() ? std::string(word) : line + ' ' + std::string(word);
        if (fits(joined)) {
            line = std::move(joined);
        } else if (!line.empty()) {
            lines.emplace_back();
            continue;  // the word again, on a line of its own
        } else {
            // A word wider than the line: as many of its characters as fit
            // (at least one), never a part of a UTF-8 sequence.
            auto next = [&](std::size_t at) {
                do ++at;
                while (at < word.size() && (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80);
                return at;
            };
            std::size_t cut = next(0);
            while (cut < word.size() && fits(word.substr(0, next(cut)))) cut = next(cut);
            line.assign(word.substr(0, cut));
            lines.emplace_back();
            text.remove_prefix(cut);
            continue;
        }
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    }
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace check
