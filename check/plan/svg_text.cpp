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

namespace {

// The length of the UTF-8 sequence at the start of s and its character, or
// 0 where it is not a whole sequence in its shortest form.
std::size_t utf8_sequence(std::string_view s, char32_t* c) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return *c = lead, 1;
    std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (n == 0 || s.size() < n) return 0;
    char32_t v = lead & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        v = v << 6 | (byte(i) & 0x3F);
    }
    constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return *c = v, n;
}

bool valid_utf8(std::string_view s) {
    char32_t c = 0;
    for (std::size_t n; !s.empty(); s.remove_prefix(n)) {
        if ((n = utf8_sequence(s, &c)) == 0) return false;
    }
    return true;
}

}  // namespace

Characters::Characters(std::string_view text) : text_(text), utf8_(valid_utf8(text)) {}

bool Characters::next(char32_t* c) {
    if (at_ == text_.size()) return false;
    if (!utf8_) {
        *c = static_cast<unsigned char>(text_[at_++]);
        return true;
    }
    std::size_t n = utf8_sequence(text_.substr(at_), c);
    at_ += n;
    return n > 0;
}

void escaped(TextOut& out, std::string_view text) {
    Characters characters(text);
    for (char32_t c = 0; characters.next(&c);) {
        switch (c) {
        case '&': out << "&amp;"; break;
        case '<': out << "&lt;"; break;
        case '>': out << "&gt;"; break;
        case '"': out << "&quot;"; break;
        default:
            if ((c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0) || c == 0xFFFE || c == 0xFFFF) {
                out << '?';
            } else if (c >= 0x80) {
                char ref[16];
                std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(c));
                out << std::string_view(ref);
            } else {
                out << static_cast<char>(c);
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
