// Converting the text of a real input field into the nearest double: the
// grammar of the number, its significant digits and decimal exponent (the
// implied decimals and the written exponent applied), and the correctly
// rounded value. Called by record input.
#include "records/convert_real.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace records {
namespace {

// Exponents are kept below this magnitude: far outside the range of a double,
// and far enough below the int64 limit that adding text positions is safe.
constexpr std::int64_t exponent_limit = 1'000'000'000'000;

// Significant digits handed to the conversion. Every value halfway between
// two doubles has fewer, so the first max_digits digits and a nonzero digit
// standing for the rest round exactly as the whole mantissa.
constexpr std::size_t max_digits = 800;

// Powers of ten of the first significant digit beyond which the value is
// certainly too large (10^309 > the largest double) or certainly rounds to
// zero (10^-399 is far below half the smallest subnormal).
constexpr std::int64_t max_first_power = 308;
constexpr std::int64_t min_first_power = -400;

// The parts of a text that forms one number.
struct Number {
    bool negative = false;
    std::string_view mantissa;  // digits, with at most one point after the first
    bool has_point = false;
    std::int64_t exponent = 0;  // saturated at exponent_limit
};

// Nonzero digits of the mantissa; count 0 means the value is zero.
// value = 0.digits × 10^(first_power + 1).
struct Significand {
    char digits[max_digits + 1];
    std::size_t count = 0;
    std::int64_t first_power = 0;  // power of ten of the first digit
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

std::size_t skip_digits(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

// The exponent: a letter with an optional sign, or a sign alone, then digits
// to the end of the text.
bool parse_exponent(std::string_view text, std::int64_t* exponent) {
    std::size_t i = 0;
    if (is_exponent_letter(text[0])) {
        i = 1;
    } else if (!is_sign(text[0])) {
        return false;
    }
    bool negative = false;
    if (i < text.size() && is_sign(text[i])) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size() || skip_digits(text, i) != text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) value = std::min(value * 10 + (text[i] - '0'), exponent_limit);
    *exponent = negative ? -value : value;
    return true;
}

// Splits the text into sign, mantissa and exponent; false when the text does
// not form exactly one number.
bool parse_number(std::string_view text, Number* number) {
    std::size_t i = 0;
    if (i < text.size() && is_sign(text[i])) {
        number->negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    i = skip_digits(text, i);
    if (i == start) return false;
    if (i < text.size() && text[i] == '.') {
        number->has_point = true;
        i = skip_digits(text, i + 1);
    }
    number->mantissa = text.substr(start, i - start);
    return i == text.size() || parse_exponent(text.substr(i), &number->exponent);
}

// The significant digits and the power of the first: without a written point
// the last d digits are decimals.
Significand significand_of(const Number& number, int d) {
    Significand significand;
    const std::string_view mantissa = number.mantissa;
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) return significand;
    const std::size_t last = mantissa.find_last_not_of("0.");
    const std::size_t point = number.has_point ? mantissa.find('.') : mantissa.size();
    const std::size_t first_ordinal = first > point ? first - 1 : first;
    significand.first_power = static_cast<std::int64_t>(point) - 1 -
                              static_cast<std::int64_t>(first_ordinal) + number.exponent -
                              (number.has_point ? 0 : d);
    for (std::size_t i = first; i <= last; ++i) {
        if (mantissa[i] == '.') continue;
        if (significand.count == max_digits) {  // a nonzero digit remains
            significand.digits[significand.count++] = '1';
            break;
        }
        significand.digits[significand.count++] = mantissa[i];
    }
    return significand;
}

// The nearest double to a nonzero significand, or too_large.
Conversion magnitude_of(const Significand& significand, double* magnitude) {
    if (significand.first_power > max_first_power) return Conversion::too_large;
    if (significand.first_power < min_first_power) {
        *magnitude = 0.0;
        return Conversion::done;
    }
    // "digits" then "e" and the power of the last digit: at most a few
    // hundred in magnitude here.
    char text[max_digits + 16];
    char* end = std::copy(significand.digits, significand.digits + significand.count, text);
    *end++ = 'e';
    const auto last_power =
        significand.first_power - static_cast<std::int64_t>(significand.count) + 1;
    end = std::to_chars(end, text + sizeof text, last_power).ptr;
    const std::from_chars_result result = std::from_chars(text, end, *magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range both ways: the first power tells overflow from underflow.
        if (significand.first_power > 0) return Conversion::too_large;
        *magnitude = 0.0;
    }
    return Conversion::done;
}

// The common plain text: a sign, digits and a point, few digits. Any other
// text takes the exact path. The field's editing puts a 0 before a leading
// point, so here, as on the exact path, a text that begins with its point
// is no number.
bool convert_plain(std::string_view text, int d, double* value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (p < end && is_sign(*p)) ++p;
    if (p < end && *p == '.') return false;
    PlainDigits plain;
    if (scan_plain_digits(p, end, static_cast<std::size_t>(d), &plain) != end || plain.count == 0 ||
        plain.count > max_scaled_digits) {
        return false;
    }
    return scaled_decimal(plain.digits, plain.scale, negative, value);
}

}  // namespace

Conversion convert_real(std::string_view text, int d, double* value) {
    if (convert_plain(text, d, value)) return Conversion::done;
    Number number;
    if (!text.empty() && !parse_number(text, &number)) return Conversion::not_a_number;
    const Significand significand = significand_of(number, d);
    double magnitude = 0.0;
    if (significand.count > 0) {
        const Conversion outcome = magnitude_of(significand, &magnitude);
        if (outcome != Conversion::done) return outcome;
    }
    *value = number.negative ? -magnitude : magnitude;
    return Conversion::done;
}

}  // namespace records
