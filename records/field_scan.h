// The field scans: a record's fields scanned where they lie, in bytes of a
// file's block that are known to be at hand: the advance, the one-column
// integer field, a real field that holds a plain number, and a character
// field. Each tells how many bytes its field takes and stops in front of a
// CR or an LF, so that a scan given a record whose LF lies in the block
// never reads past it. Used by record input, both by its general read and
// by the compiled read (planned_read.h); they share these so that both give
// the same result.
#pragma once

#include "records/convert_real.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace records {

inline constexpr int lf = 10, cr = 13, ctrl_z = 26;

// Every field and every advance stops in front of these.
constexpr bool ends_field(int b) { return b == cr || b == lf; }

// The bytes an advance of count takes, or a character field of count puts
// into its item: up to count, up to a CR or an LF.
inline std::size_t bytes_in_field(const char* p, std::size_t count) {
    std::size_t i = 0;
    while (i < count && !ends_field(static_cast<unsigned char>(p[i]))) ++i;
    return i;
}

// The LF that ends the record at or after p, or nullptr when the bytes end
// before it. After the last field of a record only its line end is left,
// most often, so the first two bytes are looked at here.
inline const char* scan_record_end(const char* p, const char* end) {
    for (int i = 0; i < 2 && p < end; ++i, ++p) {
        if (*p == lf) return p;
    }
    if (p >= end) return nullptr;
    return static_cast<const char*>(std::memchr(p, lf, static_cast<std::size_t>(end - p)));
}

// An I1 field: a digit is its value; a blank, a tab, a sign, "#", a comma
// or the record's end reads as 0. Returns the bytes taken (0 at the
// record's end); -1 at a Ctrl-Z, which ends the input and is the general
// read's to report; or no_integer for any other byte, for which the field
// fails with bad_integer_field.
inline constexpr int no_integer = -2;
inline int scan_type_digit(const char* p, std::int32_t* value) {
    const unsigned char b = static_cast<unsigned char>(p[0]);
    if (b >= '0' && b <= '9') {
        *value = b - '0';
        return 1;
    }
    if (b == ctrl_z) return -1;
    const bool zero = b == ' ' || b == '\t' || b == '+' || b == '-' || b == '#' || b == ',';
    if (!zero && !ends_field(b)) return no_integer;
    *value = 0;
    return zero ? 1 : 0;
}

// Whether the general editing of a real field of width bytes surely fails
// with bad_real_field: its text takes a byte that no number has, and no
// Ctrl-Z in the field ends the input first.
inline bool holds_no_number(const char* p, int width) {
    bool stray = false;
    for (int i = 0; i < width; ++i) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        if (ends_field(b) || b == ',') break;
        if (b == ctrl_z) return false;
        const bool number = (b >= '0' && b <= '9') || b == ' ' || b == '\t' || b == '+' || b == '-' ||
                            b == '.' || b == 'E' || b == 'e' || b == 'D' || b == 'd';
        stray = stray || !number;
    }
    return stray;
}

// A real field of width bytes that holds a plain number: blanks, a sign,
// digits with a point among them, blanks, up to the field's end or the
// record's. Its value is the one the general editing and convert_real give,
// taken in one pass. Returns the bytes taken, or -1, with *value unchanged,
// for any other field.
inline int scan_plain_real(const char* first, int width, int decimals, double* value) {
    const char* p = first;
    const char* const end = first + width;
    while (p < end && *p == ' ') ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    // Digits, a point, digits: the value is their integer times 10^-scale.
    PlainDigits plain;
    p = scan_plain_digits(p, end, static_cast<std::size_t>(decimals), &plain);
    while (p < end && *p == ' ') ++p;
    if (plain.count == 0 || plain.count > max_scaled_digits) return -1;
    if (p < end && !ends_field(static_cast<unsigned char>(*p))) return -1;
    if (!scaled_decimal(plain.digits, plain.scale, negative, value)) return -1;
    return static_cast<int>(p - first);
}

}  // namespace records
