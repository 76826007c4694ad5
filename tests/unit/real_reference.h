// Exact references for the real field conversions: the Fw.d output field of
// a double computed from its exact decimal value, the check of a converted
// input text against the exact decimal value it stands for, and the text the
// general editing of a real input field builds from its bytes. Used
// by the unit tests of edit_real and convert_real and by the real field fuzz
// target. Test use only.
#pragma once

#include "records/convert_real.h"
#include "tests/unit/exact_decimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace real_reference {

using exact_decimal::Decimal;

// ---- Output field -----------------------------------------------------------

// Rounds an exact decimal to its first `keep` significant digits, digit
// keep + 1 of 5 or more rounding up; keep < 0 gives zero.
inline Decimal round_half_up(Decimal value, int keep) {
    if (keep < 0) return {};
    if (value.digits.size() <= static_cast<std::size_t>(keep)) return value;
    const bool up = value.digits[static_cast<std::size_t>(keep)] >= '5';
    value.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        std::size_t i = value.digits.size();
        while (i > 0 && value.digits[i - 1] == '9') value.digits[--i] = '0';
        if (i == 0) {
            value.digits = "1";
            ++value.exponent;
        } else {
            ++value.digits[i - 1];
        }
    }
    while (!value.digits.empty() && value.digits.back() == '0') value.digits.pop_back();
    if (value.digits.empty()) value.exponent = 0;
    return value;
}

// The 17-digit form of a finite |x|. Exact digits make "a tie rounds up"
// simply "digit 18 is 5 or more".
inline Decimal seventeen_digit_form(double x) { return round_half_up(exact_decimal::exact_decimal(x), 17); }

// The field of a finite value given by its 17-digit form and its sign, built
// as a fixed-point integer: the value rounded to the field's places is
// R × 10^-d, and the text is R's digits with the point put in.
inline std::string reference_field(const Decimal& form, bool negative, int w, int d) {
    const int places = std::min(16, form.exponent + d);
    const Decimal shown = round_half_up(form, form.digits.empty() ? -1 : places);
    std::string r = "0";
    if (!shown.digits.empty()) {
        r = shown.digits +
            std::string(static_cast<std::size_t>(shown.exponent + d) - shown.digits.size(), '0');
    }
    if (r.size() < static_cast<std::size_t>(d) + 1) r.insert(0, d + 1 - r.size(), '0');
    std::string integer = r.substr(0, r.size() - static_cast<std::size_t>(d));
    integer.erase(0, integer.find_first_not_of('0'));
    if (integer.empty() && d == 0) integer = "0";
    const bool minus = negative && !shown.digits.empty();
    const std::string text = (minus ? "-" : "") + integer + "." + r.substr(r.size() - d);
    if (text.size() > static_cast<std::size_t>(w)) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// The name of an infinity or a not-a-number, by its bits.
inline std::string special_name(std::uint64_t bits) {
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (fraction == 0) return "1#INF";
    if (bits == 0xFFF8000000000000) return "1#IND";
    return (fraction >> 51) != 0 ? "1#QNAN" : "1#SNAN";
}

// The field of any double: an infinity or a not-a-number as its name padded
// with '.' or cut to w.
inline std::string reference_field(double x, int w, int d) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    if ((bits & 0x7FF0000000000000) == 0x7FF0000000000000) {
        std::string name = special_name(bits);
        name.resize(static_cast<std::size_t>(w), '.');
        return name;
    }
    return reference_field(seventeen_digit_form(x), std::signbit(x), w, d);
}

// ---- Input conversion -------------------------------------------------------

using records::Conversion;
inline constexpr Conversion converted = Conversion::done;
inline constexpr Conversion bad_real = Conversion::not_a_number;
inline constexpr Conversion too_large = Conversion::too_large;
// What the value holds before a conversion; a failure must leave it so.
inline constexpr double untouched = 42.0;

struct Converted {
    Conversion status;
    double value;
};

// The outcome's name, for the messages of failed checks.
inline std::string outcome_text(Conversion c) {
    return c == converted ? "done" : c == bad_real ? "not a number" : "too large";
}

inline Converted convert(std::string_view text, int d) {
    Converted result{converted, untouched};
    result.status = records::convert_real(text, d, &result.value);
    return result;
}

// Checks one conversion against the exact value (N × 10^E, sign given):
// done with the nearest double (a tie to the even one), or too_large exactly when
// that value is at least halfway from the largest double to 2^1024. Returns
// empty when correct, else a description of the problem.
inline std::string check_against_reference(const std::string& text, int d, bool negative, std::string n,
                                           long long e) {
    const Converted r = convert(text, d);
    n.erase(0, n.find_first_not_of('0'));
    while (!n.empty() && n.back() == '0') {
        n.pop_back();
        ++e;
    }
    const long long first_power = e + static_cast<long long>(n.size()) - 1;
    bool correct = false;
    if (r.status == too_large) {
        correct = r.value == untouched && !n.empty() &&
                  (first_power > 400 ||
                   (first_power > 300 && exact_decimal::DecimalVersusBinary(n, static_cast<int>(e), 970)
                                                 .compare_with((std::uint64_t{1} << 54) - 1) >= 0));
    } else if (r.status == converted && std::signbit(r.value) == negative &&
               (std::bit_cast<std::uint64_t>(r.value) & 0x7FF0000000000000) != 0x7FF0000000000000) {
        const exact_decimal::BinaryParts c = exact_decimal::binary_parts(std::fabs(r.value));
        if (n.empty()) {
            correct = c.m == 0;
        } else if (first_power < -400) {
            correct = c.m == 0;
        } else if (first_power <= 400) {
            // Neighbouring halfway points as H × 2^(q-2).
            const exact_decimal::DecimalVersusBinary v(n, static_cast<int>(e), c.q - 2);
            const bool even = c.m % 2 == 0;
            const int above_high = v.compare_with(4 * c.m + 2);
            correct = above_high < 0 || (above_high == 0 && even);
            if (c.m != 0) {
                const std::uint64_t low = c.m == (std::uint64_t{1} << 52) && c.q > -1074 ? 4 * c.m - 1 : 4 * c.m - 2;
                const int above_low = v.compare_with(low);
                correct = correct && (above_low > 0 || (above_low == 0 && even));
            }
        }
    }
    if (correct) return {};
    std::string problem = "\"";
    problem += text.substr(0, 120) + "\" d=" + std::to_string(d) + ": " + outcome_text(r.status) +
               " value " + exact_decimal::bits_text(r.value);
    return problem;
}

// ---- Input field ------------------------------------------------------------

// The general editing of a real field: the text it builds from up to w
// bytes, the bytes it takes, and whether a Ctrl-Z ended the input.
struct EditedField {
    std::string text;
    int taken = 0;
    bool end_of_input = false;
};

inline EditedField edit_field(std::string_view bytes) {
    EditedField f;
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') break;
        ++f.taken;
        if (c == ' ' || c == '\t') continue;
        if (c == ',') break;
        if (c == '\x1a') {
            f.end_of_input = true;
            break;
        }
        if (f.text.empty() && (c == '+' || c == '-')) {
            f.text = std::string(1, c) + "0";
        } else if (f.text.empty() && c == '.') {
            f.text = "0.";
        } else {
            f.text += c;
        }
    }
    return f;
}

}  // namespace real_reference
