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

inline constexpr std::uint64_t powers_of_ten[] = {
    1,           10,           100,           1000,           10000,           100000,
    1000000,     10000000,     100000000,     1000000000,     10000000000,     100000000000,
    1000000000000, 10000000000000, 100000000000000, 1000000000000000, 10000000000000000,
    100000000000000000, 1000000000000000000, 10000000000000000000u};

// The number of decimal digits of v >= 1.
inline int digit_count(std::uint64_t v) {
    const int t = (std::bit_width(v) * 1233) >> 12;  // log10(2) is about 1233 / 4096
    return t + 1 - static_cast<int>(v < powers_of_ten[t]);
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
    // Below 10^10 the window for ten digits, the widest of them, stands for
    // all: it sends a few more values to the exact path and spares the count.
    int n = 10;
    if (integer + 1 >= powers_of_ten[10]) {
        n = digit_count(integer + 1);
        if (n > 15) return false;
    }
    // Below a half and within the window: as unsigned numbers, a fraction of
    // a half or more puts the difference past every window.
    if (half - fraction - 1 < half >> (3 * (16 - n))) return false;
    *rounded = integer + (fraction >= half ? 1 : 0);
    return true;
}

// The two digits of each number below 100.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The count last digits of v (zeros before) in front of end, two at a time.
template <int count>
void put_last_digits(char* end, std::uint32_t v) {
    if constexpr (count >= 2) {
        std::memcpy(end - 2, digit_pairs + 2 * (v % 100), 2);
        put_last_digits<count - 2>(end - 2, v / 100);
    } else if constexpr (count == 1) {
        end[-1] = static_cast<char>('0' + v);
    }
}

// The digits of v in front of p, none for 0, two at a time; returns where
// they begin.
inline char* put_digits(char* p, std::uint64_t v) {
    for (; v >= 100; v /= 100) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * (v % 100), 2);
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * v, 2);
    } else if (v > 0) {
        *--p = static_cast<char>('0' + v);
    }
    return p;
}

// R, the value rounded to d places times 10^d, right-aligned in w
// characters: no integer digit below 1 unless d is 0, the sign only for a
// nonzero r; w asterisks when the text is longer. The digits go straight
// into place over blanks, the integer part and the d decimals apart, so
// that neither waits for the other. A constant width (nonzero) takes the
// place of w.
template <int d, int constant_width = 0>
void write_fixed(std::uint64_t r, bool negative, int w, char* out) {
    static_assert(d >= 0 && d <= 4);
    if constexpr (constant_width != 0) w = constant_width;
    constexpr std::uint64_t scale = d == 0 ? 1 : d == 1 ? 10 : d == 2 ? 100 : d == 3 ? 1000 : 10000;
    const std::uint64_t integer = r / scale;
    const bool lone_zero = integer == 0 && d == 0;
    const int room = w - int{negative} - 1 - d;  // for the integer digits
    const bool fits = integer == 0 ? room >= int{lone_zero}
                                   : room >= 16 || (room > 0 && integer < powers_of_ten[room]);
    const auto width = static_cast<std::size_t>(w);
    if (!fits) {
        std::memset(out, '*', width);
        return;
    }
    if (width >= 8 && width <= 16) {  // the usual widths: two pieces of 8 that overlap
        std::memcpy(out, "        ", 8);
        std::memcpy(out + width - 8, "        ", 8);
    } else {
        std::memset(out, ' ', width);
    }
    char* const end = out + width;
    put_last_digits<d>(end, static_cast<std::uint32_t>(r % scale));
    char* p = end - d;
    *--p = '.';
    if (lone_zero) *--p = '0';
    p = put_digits(p, integer);
    if (negative) *--p = '-';
}

// The field in the common case; false when the value takes the exact path.
inline bool edit_fixed(double x, int w, int d, char* out) {
    std::uint64_t r;
    if (!fixed_rounded(x, d, &r)) return false;
    const bool negative = std::signbit(x) && r != 0;
    switch (d) {
    case 0: write_fixed<0>(r, negative, w, out); break;
    case 1: write_fixed<1>(r, negative, w, out); break;
    case 2: write_fixed<2>(r, negative, w, out); break;
    case 3: write_fixed<3>(r, negative, w, out); break;
    default: write_fixed<4>(r, negative, w, out); break;
    }
    return true;
}

}  // namespace edit_detail

template <int w, int d>
void edit_real(double x, char* out) {
    static_assert(w >= 1 && d >= 0 && d <= 30);
    if constexpr (d <= 4) {
        std::uint64_t r;
        if (edit_detail::fixed_rounded(x, d, &r)) {
            return edit_detail::write_fixed<d, w>(r, std::signbit(x) && r != 0, w, out);
        }
    }
    edit_real(x, w, d, out);
}

}  // namespace records
