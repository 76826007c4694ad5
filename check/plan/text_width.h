// The room the plan view's texts take. The plan asks for the fonts of
// `plan_fonts` and a viewer draws with whichever of them it has, so every
// text is laid out as wide as the widest of them draws it. Long lines are
// broken to the room there is. Used by the plan view only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace check {

// DejaVu Sans is the widest of the common sans-serif fonts; Liberation Sans
// has Arial's widths.
inline constexpr const char* plan_fonts = "'DejaVu Sans','Liberation Sans',Arial,sans-serif";

// Above and below the baseline, the most a line of those fonts takes, as a
// share of the font's size.
inline constexpr long double font_ascent = 0.93L, font_descent = 0.24L;

// The width in pixels of the text at the font size in pixels.
long double text_width(std::string_view text, long double font_px);

// The text broken at blanks into lines no wider than `width` (a word wider
// than that between two characters); at least one line.
std::vector<std::string> broken_lines(std::string_view text, long double font_px, long double width);

}  // namespace check
