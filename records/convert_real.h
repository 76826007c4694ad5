// Converting the text of a real input field into a double. Pure: it knows
// no statement and no failure number; record input, which builds the text
// from the field's bytes first, turns a failed conversion into its cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace records {

enum class Conversion : std::uint8_t { done, not_a_number, too_large };

// The text holds no blanks. d is the number of implied decimals of Fw.d.
// Gives done with the nearest double in *value, or not_a_number or
// too_large (for a double) with *value unchanged. Raises no floating-point
// exception that traps.
Conversion convert_real(std::string_view text, int d, double* value);

// The nearest double to ±digits × 10^-scale, when one division gives it:
// digits of at most max_scaled_digits decimal digits (below 10^15), scale
// at most 22. False, with *value unchanged, otherwise. Both operands are
// then exact doubles (below 2^53, a power of ten up to 10^22), so their one
// correctly rounded quotient is the nearest double; a halfway value goes to
// the even one, as on the exact path.
inline constexpr std::size_t max_scaled_digits = 15;
inline constexpr std::uint64_t scaled_digits_limit = [] {
    std::uint64_t limit = 1;
    for (std::size_t i = 0; i < max_scaled_digits; ++i) limit *= 10;
    return limit;
}();
inline bool scaled_decimal(std::uint64_t digits, std::size_t scale, bool negative, double* value) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits >= scaled_digits_limit || scale >= std::size(powers)) return false;
    const double magnitude = static_cast<double>(digits) / powers[scale];
    *value = negative ? -magnitude : magnitude;
    return true;
}

// The plain number scanner, shared by the conversion of a field's text and
// the scan of a real field where it lies: digits with at most one point
// among them, from p up to end. Gives their value as an integer (exact up
// to max_scaled_digits digits; it wraps only past them), their count with
// leading zeros, and the power of ten that divides it: the digits after the
// point, or the implied decimals without one. Returns where they end.
struct PlainDigits {
    std::uint64_t digits = 0;
    std::size_t count = 0;
    std::size_t scale = 0;
};

inline const char* scan_plain_digits(const char* p, const char* end, std::size_t implied, PlainDigits* out) {
    std::uint64_t digits = 0;
    auto digit_run = [&] {
        const char* start = p;
        for (unsigned v; p < end && (v = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) {
            digits = digits * 10 + v;
        }
        return static_cast<std::size_t>(p - start);
    };
    std::size_t count = digit_run();
    std::size_t scale = implied;
    if (p < end && *p == '.') {
        ++p;
        scale = digit_run();
        count += scale;
    }
    out->digits = digits;
    out->count = count;
    out->scale = scale;
    return p;
}

}  // namespace records
