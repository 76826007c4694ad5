// SVG text pieces.
#include "check/plan/svg_text.h"

#include <algorithm>
#include <cstdio>

namespace check {

// 12 digits: a millionth of a pixel on the widest plan, and fewer than the
// digits in which the extended arithmetic of one platform and the double
// arithmetic of another agree.
MappingText mapping(long double v) {
    MappingText m;
    m.size = std::clamp(std::snprintf(m.text, sizeof m.text, "%.12Lg", v), 0, static_cast<int>(sizeof m.text) - 1);
    return m;
}

void escaped(TextOut& out, std::string_view text) {
    for (unsigned char c : text) {
        switch (c) {
        case '&': out << "&amp;"; break;
        case '<': out << "&lt;"; break;
        case '>': out << "&gt;"; break;
        case '"': out << "&quot;"; break;
        default:
            if (c >= 0x80) {
                char ref[8];
                std::snprintf(ref, sizeof ref, "&#x%X;", c);
                out << std::string_view(ref);
            } else {
                out << (c < 0x20 && c != '\t' ? '?' : static_cast<char>(c));
            }
        }
    }
}

std::string grouped(std::size_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace check
