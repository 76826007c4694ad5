// Pieces of the plan view's SVG text: positions in pixels, the mapping
// values of the root element, and names escaped for markup. Used by the
// plan view's writer and its legend.
#pragma once

#include "check/number_text.h"
#include "check/text_out.h"

#include <string>
#include <string_view>

namespace check {

// A position or length in pixels, to hundredths.
inline NumberText px(long double v) { return hundredths_text(v); }

// A value of the mapping, whatever its size, to 12 digits.
struct MappingText {
    char text[48];
    int size;
    std::string_view view() const { return {text, static_cast<std::size_t>(size)}; }
};
MappingText mapping(long double v);

// Text content or attribute value: markup escaped, the bytes of a name above
// 127 taken as Latin-1 characters, control characters shown as "?".
void escaped(TextOut& out, std::string_view text);

// A whole number with a comma between groups of three digits: "196,012".
std::string grouped(std::size_t n);

}  // namespace check
