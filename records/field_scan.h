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

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace records {

inline constexpr int lf = 10, cr = 13, ctrl_z = 26;

// Every field and every advance stops in front of these.
constexpr bool ends_field(int b) { return b == cr || b == lf; }

// Eight bytes as a number, the first byte the lowest.
inline std::uint64_t load_word(const char* p) {
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, sizeof w);
    } else {
        for (int i = 7; i >= 0; --i) w = w << 8 | static_cast<unsigned char>(p[i]);
    }
    return w;
}

inline constexpr std::uint64_t every_byte(std::uint8_t b) { return 0x0101010101010101u * b; }

// A word's first n bytes (none for n <= 0, all for n >= 8).
inline constexpr std::uint64_t low_bytes(int n) {
    return n <= 0 ? 0 : n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

// The bytes of a word that are not decimal digits: a byte is nonzero for
// each, zero for each digit. A byte of 0xFA or more, no digit, carries into
// the byte above it and can only make a digit there look like none.
inline std::uint64_t non_digits(std::uint64_t word) {
    const std::uint64_t x = word ^ every_byte('0');  // a digit's byte is its value
    return (x | (x + every_byte(6))) & every_byte(0xF0);
}

// The bytes an advance of count takes, or a character field of count puts
// into its item: up to count, up to a CR or an LF.
inline std::size_t bytes_in_field(const char* p, std::size_t count) {
    std::size_t i = 0;
    while (i < count && !ends_field(static_cast<unsigned char>(p[i]))) ++i;
    return i;
}

// The bytes of a word that are CR or LF, each marked by its high bit: the
// lowest mark is always right, a mark above a CR or an LF may be false.
inline std::uint64_t line_end_bytes(std::uint64_t word) {
    auto zero_bytes = [](std::uint64_t v) { return (v - every_byte(1)) & ~v & every_byte(0x80); };
    return zero_bytes(word ^ every_byte(lf)) | zero_bytes(word ^ every_byte(cr));
}

// The same for a field in bytes at hand up to end: a short field is looked
// at as one word where eight bytes are at hand.
inline std::size_t bytes_in_field(const char* p, std::size_t count, const char* end) {
    if (count >= 4 && count <= 8 && end - p >= 8) {
        const std::uint64_t ends = line_end_bytes(load_word(p)) & low_bytes(static_cast<int>(count));
        return ends == 0 ? count : static_cast<std::size_t>(std::countr_zero(ends) / 8);
    }
    return bytes_in_field(p, count);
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

// What a byte is to a real field's text: part of some number (a digit, a
// blank, a tab, a sign, a point, an exponent letter), a byte no number has,
// an end of the text (CR, LF, comma), or the end of the input (Ctrl-Z).
enum ByteClass : std::uint8_t { number_byte, stray_byte, text_end_byte, input_end_byte };
inline constexpr auto byte_classes = [] {
    std::array<ByteClass, 256> classes{};
    for (auto& c : classes) c = stray_byte;
    for (const char b : std::string_view("0123456789 \t+-.EeDd")) classes[static_cast<unsigned char>(b)] = number_byte;
    for (const int b : {cr, lf, int{','}}) classes[b] = text_end_byte;
    classes[ctrl_z] = input_end_byte;
    return classes;
}();

// Whether the general editing of a real field of width bytes surely fails
// with bad_real_field: its text takes a byte that no number has, and no
// Ctrl-Z in the field ends the input first.
inline bool holds_no_number(const char* p, int width) {
    bool stray = false;
    for (int i = 0; i < width; ++i) {
        const ByteClass c = byte_classes[static_cast<unsigned char>(p[i])];
        if (c == input_end_byte) return false;
        if (c == text_end_byte) break;
        stray = stray || c == stray_byte;
    }
    return stray;
}

// The value of eight digits, the first byte of the word the first digit,
// each byte already the digit's value: pairs, then fours, then all eight.
inline std::uint32_t eight_digits(std::uint64_t values) {
    values = values * 10 + (values >> 8);
    values = (((values & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
              (((values >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >> 32;
    return static_cast<std::uint32_t>(values);
}

// A real field as the program and most others write it: right-aligned in
// its width with its decimals after the point, blanks, at most a sign and
// eight digits before the point, nothing after the last decimal. Every
// byte of the field is looked at once, as part of a word: the field is put
// right-aligned into 16 bytes that begin with blanks, and the 8 bytes
// before the point and the 8 that end with the decimals are classed and
// converted each at once. The value is the one scaled_decimal gives the
// digits, as for the plain number the general scan takes. Returns the
// bytes taken, always width, or -1, with *value unchanged, for any other
// field. For widths of 16 at most and 1 to 7 decimals.
inline int scan_written_real(const char* first, int width, int decimals, double* value) {
    char room[16];
    std::memset(room, ' ', sizeof room);
    std::memcpy(room + sizeof room - width, first, static_cast<std::size_t>(width));
    const int point = 15 - decimals;
    // The decimals end the field, in the last word; the bytes before them
    // there are left out of their value.
    const std::uint64_t last = load_word(room + 8);
    const int decimal_shift = 8 * (8 - decimals);
    if (room[point] != '.' || (non_digits(last) >> decimal_shift) != 0) return -1;
    // Before the point: blanks, perhaps a sign, then digits up to it. The
    // word before the point holds the digits and the bytes in front of them
    // (lead), the room's first bytes (before) what lies in front of it.
    const std::uint64_t integer_word = load_word(room + point - 8);
    const std::uint64_t odd = non_digits(integer_word);
    const int digits = odd == 0 ? 8 : std::countl_zero(odd) / 8;
    const std::uint64_t lead_mask = digits == 8 ? 0 : ~std::uint64_t{0} >> (8 * digits);
    const std::uint64_t before_mask = low_bytes(point - 8);
    std::uint64_t lead = integer_word & lead_mask;
    std::uint64_t before = load_word(room) & before_mask;
    bool negative = false;
    if (lead != (every_byte(' ') & lead_mask) || before != (every_byte(' ') & before_mask)) {
        // A sign right in front of the digits, in the one or the other, and
        // blanks in front of it.
        std::uint64_t& holder = digits == 8 ? before : lead;
        const int sign_shift = 8 * (digits == 8 ? point - 9 : 7 - digits);
        if (sign_shift < 0) return -1;
        const auto sign = static_cast<std::uint8_t>(holder >> sign_shift);
        if (sign != '-' && sign != '+') return -1;
        negative = sign == '-';
        holder ^= static_cast<std::uint64_t>(sign ^ ' ') << sign_shift;
        if (lead != (every_byte(' ') & lead_mask) || before != (every_byte(' ') & before_mask)) return -1;
    }
    static constexpr std::uint64_t scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    const std::uint64_t integer = eight_digits((integer_word ^ every_byte('0')) & ~lead_mask);
    const std::uint64_t fraction = eight_digits((last ^ every_byte('0')) & (~std::uint64_t{0} << decimal_shift));
    scaled_decimal(integer * scales[decimals] + fraction, static_cast<std::size_t>(decimals), negative, value);
    return width;
}

// A real field of width bytes that holds a plain number: blanks, a sign,
// digits with a point among them, blanks, up to the field's end or the
// record's. Its value is the one the general editing and convert_real give,
// taken in one pass. Returns the bytes taken, or -1, with *value unchanged,
// for any other field.
inline int scan_plain_real(const char* first, int width, int decimals, double* value) {
    if (width <= 16 && width > decimals && decimals >= 1 && decimals <= 7) {
        const int n = scan_written_real(first, width, decimals, value);
        if (n >= 0) return n;
    }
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
