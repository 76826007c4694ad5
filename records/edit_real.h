// Editing a double into a real output field Fw.d: the exact text of the
// field, or w asterisks when it does not fit. Pure; used by record output.
// The common case, a field of at most 4 decimals and a value whose rounding
// to them needs no decimal expansion, is inline here, so that a field known
// when the program is compiled is edited with its width and decimals fixed.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace records {

// Writes exactly w characters to out (w >= 1, 0 <= d <= 30).
void edit_real(double x, int w, int d, char* out);

// The same for a field whose width and decimals are constants.
template <int w, int d>
void edit_real(double x, char* out);

// --- the common case -------------------------------------------------------------

namespace edit_detail {

inline constexpr std::uint64_t sign_bit = 0x8000'0000'0000'0000;
inline constexpr std::uint64_t fraction_bits = 0x000F'FFFF'FFFF'FFFF;

// The number of decimal digits of v >= 1.
inline int digit_count(std::uint64_t v) {
    static constexpr std::uint64_t powers[] = {1,           10,           100,           1000,
                                               10000,       100000,       1000000,       10000000,
                                               100000000,   1000000000,   10000000000,   100000000000,
                                               1000000000000, 10000000000000, 100000000000000,
                                               1000000000000000, 10000000000000000,
                                               100000000000000000, 1000000000000000000,
                                               10000000000000000000u};
    const int t = (std::bit_width(v) * 1233) >> 12;  // log10(2) is about 1233 / 4096
    return t - (v < powers[t] ? 1 : 0) + 1;
}

// For d <= 4 and |x| below 10^(15 - d), the value rounded to d places times
// 10^d, as the field shows it. With |x| = m × 2^-s exactly, t = |x| × 10^d =
// m × 5^d / 2^(s-d), whose numerator fits 64 bits, and the field shows t
// rounded half up. Rounding the 17-digit form instead, whose places are
// finer than the field's, gives the same except where t lies just below a
// half, within half a unit of the 17-digit form: such values take the exact
// path. The window tested is wider than that half unit, 10^(n-16) of a half
// for t < 10^n bounded by 2^-3(16-n). False when the value takes the exact
// path.
inline bool fixed_rounded(double x, int d, std::uint64_t* rounded) {
    static constexpr double limits[] = {1e15, 1e14, 1e13, 1e12, 1e11};
    static constexpr std::uint64_t fives[] = {1, 5, 25, 125, 625};
    if (d < 0 || d > 4) return false;
    // Magnitudes compare as their bits, infinity and not-a-number above all
    // finite values, and without a comparison that could trap.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & ~sign_bit;
    if (bits >= std::bit_cast<std::uint64_t>(limits[d])) return false;
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & fraction_bits;
    int s = 1074;
    if (biased > 0) {
        m |= fraction_bits + 1;
        s = 1075 - biased;
    }
    const int shift = s - d;  // >= 3: |x| < 10^(15-d) < 2^(50-d)
    if (shift > 64) {
        *rounded = 0;  // t < 1/4: the field shows zero
        return true;
    }
    if (shift == 64) return false;  // t just below a half is possible
    const std::uint64_t numerator = m * fives[d];
    const std::uint64_t integer = numerator >> shift;
    const std::uint64_t fraction = numerator & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const int n = digit_count(integer + 1);
    if (n > 15) return false;
    if (fraction < half && half - fraction <= half >> (3 * (16 - n))) return false;
    *rounded = integer + (fraction >= half ? 1 : 0);
    return true;
}

// R, the value rounded to d places times 10^d, right-aligned in w
// characters: no integer digit below 1 unless d is 0, the sign only for a
// nonzero r; w asterisks when the text is longer. Built from the last digit
// to the first in blanks, without a decimal form.
inline void write_fixed(std::uint64_t r, bool negative, int w, int d, char* out) {
    char text[32];  // r < 10^15: a sign, 15 digits, a zero and the point at most
    std::memset(text, ' ', sizeof text);
    char* const end = text + sizeof text;
    char* p = end;
    for (int j = 0; j < d; ++j, r /= 10) *--p = static_cast<char>('0' + r % 10);
    *--p = '.';
    if (r == 0 && d == 0) *--p = '0';
    for (; r > 0; r /= 10) *--p = static_cast<char>('0' + r % 10);
    if (negative) *--p = '-';
    const auto length = static_cast<std::size_t>(end - p);
    const auto width = static_cast<std::size_t>(w);
    if (length > width) {
        std::memset(out, '*', width);
    } else if (width <= sizeof text) {
        std::memcpy(out, end - width, width);
    } else {
        std::memset(out, ' ', width - length);
        std::memcpy(out + (width - length), p, length);
    }
}

// The field in the common case; false when the value takes the exact path.
inline bool edit_fixed(double x, int w, int d, char* out) {
    std::uint64_t r;
    if (!fixed_rounded(x, d, &r)) return false;
    write_fixed(r, std::signbit(x) && r != 0, w, d, out);
    return true;
}

}  // namespace edit_detail

template <int w, int d>
void edit_real(double x, char* out) {
    static_assert(w >= 1 && d >= 0 && d <= 30);
    if (!edit_detail::edit_fixed(x, w, d, out)) edit_real(x, w, d, out);
}

}  // namespace records
