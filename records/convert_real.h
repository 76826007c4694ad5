// Converting the text of a real input field into a double. Pure: it knows
// no statement and no failure number; record input, which builds the text
// from the field's bytes first, turns a failed conversion into its cause.
#pragma once

#include <cstddef>
#include <cstdint>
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
// False, with *value unchanged, otherwise.
inline constexpr std::size_t max_scaled_digits = 15;
bool scaled_decimal(std::uint64_t digits, std::size_t scale, bool negative, double* value);

}  // namespace records
