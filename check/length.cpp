// Lengths held as decimal digits. A length with more than 4 decimals keeps
// them all: a tolerance of 0.01005 lets a shown 0.0100 pass and stops
// 0.0101, and a radius of 0.01005 takes 0.0100 and not 0.0101.
#include "check/length.h"

#include "check/analysis/tenths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace check {
namespace {

constexpr int shown_decimals = 4;
constexpr long long largest_exponent = 9999;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string without_leading_zeros(std::string digits) {
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    return digits;
}

}  // namespace

std::optional<Length> Length::parse(std::string_view text) {
    std::string s(text);
    if (s.empty() || s.find_first_not_of("0123456789.eE+-") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || !(v >= 0)) return std::nullopt;

    // strtod took the whole text: a sign, digits with at most one point, an exponent.
    std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
    std::string digits;
    long long scale = 0;  // the power of ten of the last digit
    bool fraction = false;
    for (; i < s.size() && (is_digit(s[i]) || s[i] == '.'); ++i) {
        if (s[i] == '.') {
            fraction = true;
            continue;
        }
        digits += s[i];
        scale -= fraction;
    }
    if (i < s.size()) {
        ++i;  // the E
        bool negative = s[i] == '-';
        if (s[i] == '+' || s[i] == '-') ++i;
        long long exponent = 0;
        for (; i < s.size(); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), largest_exponent + 1);
        // Refused beyond: its exact text would be as long as the exponent is large.
        if (exponent > largest_exponent) return std::nullopt;
        scale += negative ? -exponent : exponent;
    }
    digits = without_leading_zeros(std::move(digits));

    std::string whole, decimals;
    if (digits.empty()) {
        // 0, of any sign or writing
    } else if (scale >= 0) {
        whole = digits + std::string(static_cast<std::size_t>(scale), '0');
    } else {
        auto places = static_cast<std::size_t>(-scale);
        if (digits.size() > places) {
            whole = digits.substr(0, digits.size() - places);
            decimals = digits.substr(digits.size() - places);
        } else {
            decimals = std::string(places - digits.size(), '0') + digits;
        }
    }
    decimals.erase(decimals.find_last_not_of('0') + 1);
    if (decimals.size() < shown_decimals) decimals.resize(shown_decimals, '0');

    Length t;
    t.metres_ = v == 0 ? 0.0 : v;
    t.text_ = (whole.empty() ? "0" : whole) + "." + decimals;
    t.limit_ = without_leading_zeros(whole + decimals.substr(0, shown_decimals));
    return t;
}

// The digits of the shown value, without sign, point or leading zeros,
// against the limit: more digits, or as many and greater.
bool Length::exceeded_by(std::string_view shown) const {
    char units[512];
    std::size_t n = 0;
    for (char c : shown) {
        if (is_digit(c) && (n > 0 || c != '0') && n < sizeof units) units[n++] = c;
    }
    return n != limit_.size() ? n > limit_.size() : std::string_view(units, n) > limit_;
}

double Length::floor_tenths() const {
    double u = 0;
    for (char c : limit_) u = std::min(far_tenths, u * 10 + (c - '0'));
    return u;
}

double Length::twice_floor_tenths() const {
    // Twice A.abcd plus the rest rounds down to twice the tenths, and one
    // more when the rest reaches half a tenth: a fifth decimal of 5 or more.
    std::size_t fifth = text_.find('.') + 5;
    return 2 * floor_tenths() + (fifth < text_.size() && text_[fifth] >= '5' ? 1 : 0);
}

}  // namespace check
