// Fuzzes the real field conversions against their exact references. The
// first byte chooses the implied decimals d (0 to 6) and the bytes after it,
// at most 400, are the text of a real input field: a scanner of its own
// decides whether the text forms a number and takes its exact value, and
// convert_real must give the nearest double, too_large exactly when the value
// is too large, or not_a_number with the value untouched when the text is no
// number. The same bytes as a field of a record (up to 255 columns) are read
// by the field scans as well: a plain number they take must have the
// value and the length the general editing gives it (its text, then
// convert_real), and a field they find no number must fail there. Then every
// double edited: the input's bytes eight at a time
// (infinities and not-a-numbers of any payload included), the same bits
// scaled to a magnitude below 2^37, and the converted value, each in Fw.d
// fields of several widths, with the width and decimals given at run time
// and fixed when the program is compiled, against the reference field.
#include "records/convert_real.h"
#include "records/edit_real.h"
#include "records/field_scan.h"
#include "records/layout.h"
#include "tests/unit/real_reference.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t max_text = 400;
constexpr std::size_t max_doubles = 16;
constexpr std::uint64_t exponent_bits = 0x7FF0000000000000;

// The exact value of a text that forms a number: digits × 10^exponent.
struct ScannedNumber {
    bool negative = false;
    std::string digits;  // the mantissa's digits, the point left out
    long long exponent = 0;
};

// Exponent digits saturate here: with at most max_text digits and d <= 6 the
// first digit's power is then far outside the range of a double either way,
// so the outcome is the same as for the written exponent.
constexpr long long exponent_cap = 1'000'000'000'000'000;

// The scanner's automaton: the next state for each state (row) and class of
// character (column: digit, sign, point, letter, other). A text is a number
// when it ends in integer, fraction or exponent_digits, or is empty.
enum Class { digit, sign, point, letter, other };
enum State { start, after_sign, integer, fraction, after_letter, exponent_sign, exponent_digits, rejected };

constexpr State next_state[rejected][other + 1] = {
    {integer,         after_sign,    rejected, rejected,     rejected},  // start
    {integer,         rejected,      rejected, rejected,     rejected},  // after_sign
    {integer,         exponent_sign, fraction, after_letter, rejected},  // integer
    {fraction,        exponent_sign, rejected, after_letter, rejected},  // fraction
    {exponent_digits, exponent_sign, rejected, rejected,     rejected},  // after_letter
    {exponent_digits, rejected,      rejected, rejected,     rejected},  // exponent_sign
    {exponent_digits, rejected,      rejected, rejected,     rejected},  // exponent_digits
};

Class class_of(char c) {
    if (c >= '0' && c <= '9') return digit;
    if (c == '+' || c == '-') return sign;
    if (c == '.') return point;
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') return letter;
    return other;
}

// The number the text forms, or nothing: an optional sign, digits with at
// most one point among or after them, then optionally an exponent (a letter
// with an optional sign, or a sign alone, and digits). The empty text is
// zero. Without a point the last d digits are decimals.
std::optional<ScannedNumber> scan(std::string_view text, int d) {
    ScannedNumber number;
    State state = start;
    bool has_point = false;
    long long decimals = 0;
    bool exponent_negative = false;
    long long written = 0;
    for (const char c : text) {
        const Class k = class_of(c);
        const State next = next_state[state][k];
        if (next == rejected) return std::nullopt;
        if (k == sign) (next == after_sign ? number.negative : exponent_negative) = c == '-';
        if (k == point) has_point = true;
        if (k == digit && next == exponent_digits) {
            written = std::min(written * 10 + (c - '0'), exponent_cap);
        } else if (k == digit) {
            number.digits += c;
            decimals += next == fraction;
        }
        state = next;
    }
    if (state != start && state != integer && state != fraction && state != exponent_digits) return std::nullopt;
    number.exponent = (exponent_negative ? -written : written) - (has_point ? decimals : d);
    return number;
}

[[noreturn]] void fail(const std::string& problem) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
}

bool is_finite(double x) { return (std::bit_cast<std::uint64_t>(x) & exponent_bits) != exponent_bits; }

// Fields whose width and decimals are constants, edited with them fixed
// when the program is compiled.
struct ConstantField {
    int w;
    int d;
    void (*edit)(double, char*);
};

constexpr ConstantField constant_fields[] = {
    {11, 4, records::edit_real<11, 4>}, {1, 0, records::edit_real<1, 0>},   {3, 0, records::edit_real<3, 0>},
    {5, 4, records::edit_real<5, 4>},   {8, 2, records::edit_real<8, 2>},   {14, 4, records::edit_real<14, 4>},
    {16, 1, records::edit_real<16, 1>}, {20, 3, records::edit_real<20, 3>}, {33, 4, records::edit_real<33, 4>},
    {12, 6, records::edit_real<12, 6>},
};

// x in every field of the chosen widths, d from 0 to the smaller of w - 1
// and 10, and in the fields of constant width and decimals.
void check_editing(double x) {
    constexpr int widths[] = {1, 2, 3, 5, 8, 11, 14, 20, 30};
    const bool finite = is_finite(x);
    const exact_decimal::Decimal form = finite ? real_reference::seventeen_digit_form(x) : exact_decimal::Decimal{};
    auto check = [&](int w, int d, const char* how, auto edit) {
        const std::string expected = finite ? real_reference::reference_field(form, std::signbit(x), w, d)
                                            : real_reference::reference_field(x, w, d);
        std::vector<char> out(static_cast<std::size_t>(w));  // exactly w: a write past it is caught
        edit(out.data());
        if (std::string_view(out.data(), out.size()) != expected) {
            fail(std::string(how) + " " + exact_decimal::bits_text(x) + " F" + std::to_string(w) + "." +
                 std::to_string(d) + ": got \"" + std::string(out.data(), out.size()) + "\", expected \"" +
                 expected + "\"");
        }
    };
    for (const int w : widths) {
        for (int d = 0; d <= std::min(w - 1, 10); ++d) {
            check(w, d, "edit_real", [&](char* out) { records::edit_real(x, w, d, out); });
        }
    }
    for (const ConstantField& f : constant_fields) {
        check(f.w, f.d, "constant edit_real", [&](char* out) { f.edit(x, out); });
    }
}

// Returns the converted value when the text converts.
std::optional<double> check_conversion(const std::string& text, int d) {
    const std::optional<ScannedNumber> number = scan(text, d);
    const real_reference::Converted r = real_reference::convert(text, d);
    if (!number) {
        if (r.status != real_reference::bad_real ||
            std::bit_cast<std::uint64_t>(r.value) != std::bit_cast<std::uint64_t>(real_reference::untouched)) {
            fail("convert_real \"" + text.substr(0, 120) + "\" d=" + std::to_string(d) + ": no number, status " +
                 real_reference::outcome_text(r.status) + " value " + exact_decimal::bits_text(r.value));
        }
        return std::nullopt;
    }
    const std::string problem =
        real_reference::check_against_reference(text, d, number->negative, number->digits, number->exponent);
    if (!problem.empty()) fail("convert_real " + problem);
    if (r.status != real_reference::converted) return std::nullopt;
    return r.value;
}

void check_field_scan(std::string_view bytes, int d) {
    const int width = static_cast<int>(std::min<std::size_t>(bytes.size(), records::Layout::max_width));
    if (width == 0) return;
    const real_reference::EditedField edited =
        real_reference::edit_field(bytes.substr(0, static_cast<std::size_t>(width)));
    const std::string field(bytes.substr(0, static_cast<std::size_t>(width)));
    double scanned = real_reference::untouched;
    const int taken = records::scan_plain_real(field.data(), width, d, &scanned);
    if (taken >= 0) {
        double general = real_reference::untouched;
        const bool converts = records::convert_real(edited.text, d, &general) == records::Conversion::done;
        if (edited.end_of_input || !converts || taken != edited.taken ||
            std::bit_cast<std::uint64_t>(scanned) != std::bit_cast<std::uint64_t>(general)) {
            fail("scan_plain_real \"" + field.substr(0, 120) + "\" d=" + std::to_string(d) + ": took " +
                 std::to_string(taken) + " bytes, value " + exact_decimal::bits_text(scanned) +
                 "; the general editing takes " + std::to_string(edited.taken) + ", value " +
                 exact_decimal::bits_text(general));
        }
    } else if (std::bit_cast<std::uint64_t>(scanned) != std::bit_cast<std::uint64_t>(real_reference::untouched)) {
        fail("scan_plain_real \"" + field.substr(0, 120) + "\" changed the value without taking the field");
    }
    if (records::holds_no_number(field.data(), width) && (edited.end_of_input || scan(edited.text, d))) {
        fail("holds_no_number \"" + field.substr(0, 120) + "\": the general editing finds a number or the end");
    }
}

}  // namespace

// The conversions run under the program's floating-point traps.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int d = data[0] % 7;
    const std::string text(reinterpret_cast<const char*>(data) + 1, std::min(size - 1, max_text));
    if (const std::optional<double> value = check_conversion(text, d)) check_editing(*value);
    check_field_scan(text, d);
    for (std::size_t i = 0; i + 8 <= size && i / 8 < max_doubles; i += 8) {
        double x = 0;
        std::memcpy(&x, data + i, sizeof x);
        check_editing(x);
        // The same bits as a 53-bit integer times a power of two that puts
        // it among the values a field shows, where the short editing works.
        std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
        check_editing(std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits % 64) - 80));
    }
    return 0;
}
