// Pieces of the plan view's SVG text: positions in pixels, the mapping
// values of the root element, and names escaped for markup. Used by the
// plan view's writer and its legend.
#pragma once

#include "check/number_text.h"
#include "check/text_out.h"

#include <cstddef>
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

// The characters a name's bytes stand for: UTF-8 where the whole text is
// valid UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF), each
// byte a Latin-1 character otherwise, as an old survey file's names are.
class Characters {
public:
    explicit Characters(std::string_view text);
    // The next character; false at the end.
    bool next(char32_t* c);

private:
    std::string_view text_;
    std::size_t at_ = 0;
    bool utf8_;
};

// Text content or attribute value: markup escaped, the characters beyond
// ASCII as character references, control characters (and the two that XML
// forbids) shown as "?".
void escaped(TextOut& out, std::string_view text);

// A whole number with a comma between groups of three digits: "196,012".
std::string grouped(std::size_t n);

}  // namespace check
