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
// digits of at most max_scaled_digits decimal digits, scale at most 22.
// False, with *value unchanged, otherwise. Both operands are then exact
// doubles (below 2^53, a power of ten up to 10^22), so their one correctly
// rounded quotient is the nearest double; a halfway value goes to the even
// one, as on the exact path.
inline constexpr std::size_t max_scaled_digits = 15;
inline bool scaled_decimal(std::uint64_t digits, std::size_t scale, bool negative, double* value) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits >= 1'000'000'000'000'000 || scale >= std::size(powers)) return false;
    const double magnitude = static_cast<double>(digits) / powers[scale];
    *value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace records
