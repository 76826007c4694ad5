// Editing a double into a real output field Fw.d: the names of infinity and
// not-a-number, the 17-digit decimal form of the value, its rounding to the
// field's decimals and the right-aligned text. Called by record output.
#include "records/edit_real.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace records {
namespace {

using edit_detail::fraction_bits;
using edit_detail::sign_bit;

constexpr std::uint64_t exponent_bits = 0x7FF0'0000'0000'0000;
constexpr std::uint64_t quiet_bit = 0x0008'0000'0000'0000;
constexpr std::uint64_t indefinite_bits = 0xFFF8'0000'0000'0000;

constexpr int significant_digits = 17;
constexpr int max_field_digits = 16;
// Digits after the point that hold the exact expansion of every double.
constexpr int exact_precision = 767;

// |x| = 0.digits × 10^exponent, the first digit nonzero; count 0 is zero.
struct DecimalForm {
    char digits[significant_digits];
    int count;
    int exponent;
};

constexpr DecimalForm zero_form{{'0'}, 1, 0};

// Infinity or not-a-number: its name, padded with '.' or cut to w.
void write_special(std::uint64_t bits, int w, char* out) {
    const char* name = "1#SNAN";
    if ((bits & fraction_bits) == 0) {
        name = "1#INF";
    } else if (bits == indefinite_bits) {
        name = "1#IND";
    } else if ((bits & quiet_bit) != 0) {
        name = "1#QNAN";
    }
    const int length = static_cast<int>(std::strlen(name));
    for (int i = 0; i < w; ++i) out[i] = i < length ? name[i] : '.';
}

// Adds one in the last place of the digit string; a carry out of the first
// digit leaves "1" with the exponent one higher.
void increment(DecimalForm& form) {
    for (int i = form.count - 1; i >= 0; --i) {
        if (form.digits[i] != '9') {
            ++form.digits[i];
            return;
        }
        form.digits[i] = '0';
    }
    form.digits[0] = '1';
    form.count = 1;
    ++form.exponent;
}

// Keeps the first k digits; the digit after them decides, 5 to 9 round up.
void round_to(DecimalForm& form, int k) {
    if (form.count <= k) return;
    const bool up = form.digits[k] >= '5';
    form.count = k;
    if (up) increment(form);
}

// The exponent std::to_chars wrote at the end of a scientific text; it has
// two or three digits.
int scientific_exponent(const char* end) {
    const char* e = end[-4] == 'e' ? end - 4 : end - 5;
    int value = 0;
    std::from_chars(e + 2, end, value);
    return e[1] == '-' ? -value : value;
}

// The first 17 significant digits of a finite nonzero magnitude, correctly
// rounded with a tie rounding up, trailing zeros removed. The 18 correctly
// rounded digits decide that rounding unless the 18th is 5; only then is the
// exact expansion needed.
DecimalForm decimal_form(double magnitude) {
    char text[exact_precision + 16];
    char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                              significant_digits).ptr;
    // text is "d.ddd...e+xx": digit n (from 1) stands at text[n] for n >= 2.
    if (text[significant_digits + 1] == '5') {
        end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                            exact_precision).ptr;
    }
    DecimalForm form;
    form.digits[0] = text[0];
    std::memcpy(form.digits + 1, text + 2, significant_digits - 1);
    form.count = significant_digits;
    form.exponent = scientific_exponent(end) + 1;
    if (text[significant_digits + 1] >= '5') increment(form);
    while (form.digits[form.count - 1] == '0') --form.count;
    return form;
}

// Digit at place p of the form (place 1 is the first digit); "0" outside.
char digit_at(const DecimalForm& form, int place) {
    return place >= 1 && place <= form.count ? form.digits[place - 1] : '0';
}

// The text right-aligned in w characters, or w asterisks when it is longer.
void write_field(const DecimalForm& form, bool negative, int w, int d, char* out) {
    const int integer_digits = std::max(form.exponent, 0);
    const bool lone_zero = integer_digits == 0 && d == 0;
    const int length = int{negative} + integer_digits + int{lone_zero} + 1 + d;
    if (length > w) {
        std::memset(out, '*', static_cast<std::size_t>(w));
        return;
    }
    std::memset(out, ' ', static_cast<std::size_t>(w - length));
    char* p = out + (w - length);
    if (negative) *p++ = '-';
    if (lone_zero) *p++ = '0';
    for (int place = 1; place <= integer_digits; ++place) *p++ = digit_at(form, place);
    *p++ = '.';
    for (int j = 1; j <= d; ++j) *p++ = digit_at(form, form.exponent + j);
}

}  // namespace

void edit_real(double x, int w, int d, char* out) {
    if (edit_detail::edit_fixed(x, w, d, out)) return;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    if ((bits & exponent_bits) == exponent_bits) {
        write_special(bits, w, out);
        return;
    }
    DecimalForm form = zero_form;
    bool negative = false;
    const std::uint64_t magnitude_bits = bits & ~sign_bit;
    if (magnitude_bits != 0) {
        form = decimal_form(std::bit_cast<double>(magnitude_bits));
        negative = std::signbit(x);
        if (form.exponent < -d) {  // too small to show: plain zero
            form = zero_form;
            negative = false;
        }
    }
    round_to(form, std::min(max_field_digits, form.exponent + d));
    write_field(form, negative && form.count > 0, w, d, out);
}

}  // namespace records
