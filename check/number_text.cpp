// Number texts. A difference goes through the record layer's real editing,
// first in a field wide enough for every ordinary value and only when that
// overflows (asterisks) in one wide enough for any double.
#include "check/number_text.h"

#include "records/edit_real.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace check {
namespace {

constexpr int narrow_width = 24;
constexpr int wide_width = 330;  // 309 integer digits, a sign, a point, 4 decimals

// Drops the field's leading blanks and puts a 0 before a bare point.
std::size_t tidy(char* text, std::size_t width) {
    std::size_t start = 0;
    while (start < width && text[start] == ' ') ++start;
    std::size_t n = width - start;
    std::memmove(text, text + start, n);
    bool negative = n > 0 && text[0] == '-';
    std::size_t point = negative ? 1 : 0;
    if (point < n && text[point] == '.') {
        std::memmove(text + point + 1, text + point, n - point);
        text[point] = '0';
        ++n;
    }
    return n;
}

}  // namespace

NumberText difference_text(double x) {
    NumberText t;
    int width = narrow_width;
    records::edit_real(x, width, 4, t.text_);
    if (t.text_[0] == '*') {
        width = wide_width;
        records::edit_real(x, width, 4, t.text_);
    }
    t.size_ = tidy(t.text_, static_cast<std::size_t>(width));
    return t;
}

NumberText decimal_text(long double x, int decimals) {
    NumberText t;
    int n = std::snprintf(t.text_, sizeof t.text_, "%.*Lf", decimals, x);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof t.text_) n = 0;
    t.size_ = static_cast<std::size_t>(n);
    if (t.text_[0] == '-' && std::strspn(t.text_ + 1, "0.") == t.size_ - 1) {
        std::memmove(t.text_, t.text_ + 1, --t.size_);
    }
    return t;
}

NumberText units_text(unsigned long long units) {
    NumberText t;
    char* p = std::to_chars(t.text_, t.text_ + sizeof t.text_, units / 10000).ptr;
    *p++ = '.';
    unsigned long long rest = units % 10000;
    for (unsigned long long place = 1000; place > 0; place /= 10) *p++ = static_cast<char>('0' + rest / place % 10);
    t.size_ = static_cast<std::size_t>(p - t.text_);
    return t;
}

NumberText hundredths_text(long double x) {
    if (!(std::fabs(x) < 1e15L)) return decimal_text(x, 2);
    long long h = std::llround(x * 100);
    NumberText t;
    char* p = t.text_;
    if (h < 0) *p++ = '-';
    unsigned long long u = h < 0 ? 0ull - static_cast<unsigned long long>(h) : static_cast<unsigned long long>(h);
    p = std::to_chars(p, t.text_ + sizeof t.text_, u / 100).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + u % 100 / 10);
    *p++ = static_cast<char>('0' + u % 10);
    t.size_ = static_cast<std::size_t>(p - t.text_);
    return t;
}

}  // namespace check
