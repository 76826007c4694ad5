// Tests of the real input conversion: the forms of the number, implied
// decimals, signed zero, failures that leave the value alone, overflow and
// underflow, exact halfway cases, and a comparison with an exact reference on
// many random texts; and the scans of a real field where it lies, against
// the general editing of the field and the conversion. Every test runs with
// invalid, divide-by-zero and overflow trapping.
#include "records/convert_real.h"
#include "records/field_scan.h"

#include "tests/unit/exact_decimal.h"
#include "tests/unit/real_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// GCC 12 warns falsely inside <regex> (maybe-uninitialized) when optimising.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using exact_decimal::Decimal;
using exact_decimal::exact_binary;
using real_reference::bad_real;
using real_reference::check_against_reference;
using real_reference::convert;
using real_reference::Converted;
using real_reference::too_large;
using real_reference::untouched;

class ConvertReal : public ::testing::Test {
    exact_decimal::TrapGuard traps_;
};

// The digits of an exact decimal written as "0.digitsEexponent".
std::string text_of(const Decimal& value) { return "0." + value.digits + "E" + std::to_string(value.exponent); }

// ---- Hand-picked texts ------------------------------------------------------

struct ValueCase {
    std::string text;
    int d;
    double expected;  // compared bit for bit, so the sign of zero counts
};

void expect_values(const std::vector<ValueCase>& cases) {
    for (const ValueCase& c : cases) {
        const Converted r = convert(c.text, c.d);
        EXPECT_EQ(r.status, real_reference::converted) << c.text;
        EXPECT_EQ(exact_decimal::bits_text(r.value), exact_decimal::bits_text(c.expected)) << c.text << " d=" << c.d;
    }
}

TEST_F(ConvertReal, FormsOfTheNumber) {
    expect_values({
        {"", 4, 0.0},
        {"1.5E3", 4, 1500.0},
        {"1.5D3", 4, 1500.0},
        {"1.5e3", 4, 1500.0},
        {"1.5d3", 4, 1500.0},
        {"1.5+3", 4, 1500.0},  // a sign after the mantissa starts the exponent
        {"1.5-3", 4, 0.0015},
        {"1.5E+3", 4, 1500.0},
        {"1.5e-3", 0, 0.0015},
        {"-12.5", 4, -12.5},
        {"+12.5", 4, 12.5},
        {"12.", 4, 12.0},
        {"1000.1234", 4, 1000.1234},
        {"2000.53", 4, 2000.53},
        {"0", 4, 0.0},
        {"0.", 4, 0.0},
        {"+0", 4, 0.0},
        {"-0", 4, -0.0},
        {"-0.000", 0, -0.0},
        {"-0E99999999999999", 0, -0.0},
        {"0-5", 2, 0.0},
        {"1E-000000000000000000000000000005", 0, 1e-5},
        {std::string(1000, '0') + "1.5", 0, 1.5},
        {"0." + std::string(1000, '0') + "15E1002", 0, 15.0},
    });
}

TEST_F(ConvertReal, ImpliedDecimalsWithoutAPoint) {
    expect_values({
        {"12345678", 4, 1234.5678},
        {"15E2", 4, 0.15},  // the exponent does not cancel the decimals
        {"100", 4, 0.01},
        {"5", 4, 0.0005},   // leading zeros assumed
        {"-5", 6, -0.000005},
        {"15", 0, 15.0},
        {"1.5", 4, 1.5},    // a written point overrides them
        {"1.5E3", 6, 1500.0},
        {"0012345678", 4, 1234.5678},
    });
}

TEST_F(ConvertReal, TextsThatAreNotANumber) {
    const char* texts[] = {
        "1.2.3", "1E", "E5", ".", ".5", "-.5", "+", "-", "1E+", "1E-", "1+", "1-", "1x", "x1",
        "1 2",   "1E2.5", "1E2E3", "1.5E3-2", "1e+-3", "--1", "+-1", "1DE3", "1..", "1,5", "1E 3",
        "0x10",  "inf", "nan", "1#INF", "1.5F3",
    };
    for (const char* text : texts) {
        const Converted r = convert(text, 4);
        EXPECT_EQ(r.status, bad_real) << text;
        EXPECT_EQ(r.value, untouched) << text;
    }
}

TEST_F(ConvertReal, OverflowFailsAndUnderflowGivesZeroOrSubnormal) {
    const std::string max_halfway = text_of(exact_binary((std::uint64_t{1} << 54) - 1, 970));
    const char* too_large_texts[] = {"1E400", "-1E400", "1E309", "2E308", "1.8E308", "1E99999999999999",
                                     "99999999999999999999E99999999999999999999999999999"};
    for (const char* text : too_large_texts) {
        const Converted r = convert(text, 0);
        EXPECT_EQ(r.status, too_large) << text;
        EXPECT_EQ(r.value, untouched) << text;
    }
    // Exactly halfway between the largest double and 2^1024 rounds away.
    EXPECT_EQ(convert(max_halfway, 0).status, too_large);
    EXPECT_EQ(convert("-" + max_halfway, 0).status, too_large);

    Decimal half = exact_binary(1, -1075);
    const std::string half_smallest = text_of(half);
    half.digits += "1";
    const std::string above_half_smallest = text_of(half);
    expect_values({
        {"1.7976931348623157E308", 0, DBL_MAX},
        {"-1.7976931348623158E308", 0, -DBL_MAX},
        {max_halfway.substr(0, 40) + "E309", 0, DBL_MAX},  // digits cut: just below
        {"1E-400", 0, 0.0},
        {"-1E-400", 0, -0.0},
        {"1E-99999999999999", 0, 0.0},
        {"1E-310", 0, 1e-310},
        {"-1E-310", 4, -1e-314},  // the implied decimals still apply
        {"5E-324", 0, DBL_TRUE_MIN},
        {"2.4703282292062327E-324", 0, 0.0},  // below half the smallest subnormal
        {"2.4703282292062328E-324", 0, DBL_TRUE_MIN},
        {half_smallest, 0, 0.0},  // exactly half: the even neighbour, zero
        {above_half_smallest, 0, DBL_TRUE_MIN},
        {"2.2250738585072014E-308", 0, DBL_MIN},
    });
}

TEST_F(ConvertReal, HalfwayBetweenTwoDoublesGivesTheEvenOne) {
    const std::string zeros(900, '0');
    expect_values({
        {"9007199254740993", 0, 9007199254740992.0},  // 2^53 + 1
        {"9007199254740995", 0, 9007199254740996.0},
        {"-9007199254740993", 0, -9007199254740992.0},
        {"90071992547409930", 1, 9007199254740992.0},
        {"9007199254740993.0000000000000000000001", 0, 9007199254740994.0},
        {"9007199254740992.9999999999999999999999", 0, 9007199254740992.0},
        // Beyond the digits kept for the conversion a nonzero digit still counts.
        {"9007199254740993." + zeros, 0, 9007199254740992.0},
        {"9007199254740993." + zeros + "1", 0, 9007199254740994.0},
        {"9007199254740993" + zeros + "1", 901, 9007199254740994.0},
        {"0.1", 0, 0.1},
        {"0.00035", 0, 0.00035},
    });
}

// ---- Random texts against the exact reference -------------------------------

// The parts of a generated text, so that its exact value N × 10^E is known.
struct NumberText {
    char sign = 0;  // 0, '+' or '-'
    std::string integer_digits;
    bool has_point = false;
    std::string fraction_digits;
    char exponent_letter = 0;  // 0 for a sign-only exponent
    bool has_exponent = false;
    bool plus_written = false;
    long long exponent = 0;
    int d = 0;

    std::string text() const {
        std::string t;
        if (sign != 0) t += sign;
        t += integer_digits;
        if (has_point) t += "." + fraction_digits;
        if (has_exponent) {
            if (exponent_letter != 0) t += exponent_letter;
            if (exponent < 0) {
                t += '-';
            } else if (plus_written || exponent_letter == 0) {
                t += '+';
            }
            t += std::to_string(exponent < 0 ? -exponent : exponent);
        }
        return t;
    }
};

std::string check_against_reference(const NumberText& t) {
    const long long decimals = t.has_point ? static_cast<long long>(t.fraction_digits.size()) : t.d;
    return check_against_reference(t.text(), t.d, t.sign == '-', t.integer_digits + t.fraction_digits,
                                   t.exponent - decimals);
}

class Generator {
public:
    explicit Generator(std::uint64_t seed) : random_(seed) {}

    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::uint64_t bits() { return random_(); }

    std::string digits(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + integer(0, 9));
        return text;
    }

    // Sign, exponent form and implied decimals at random; the exponent is
    // chosen to put the leading digit at `power`.
    NumberText number(const std::string& mantissa, int point, long long power) {
        NumberText t;
        t.sign = "\0+-"[integer(0, 2)];
        t.has_point = point >= 1;
        t.integer_digits = t.has_point ? mantissa.substr(0, static_cast<std::size_t>(point)) : mantissa;
        if (t.has_point) t.fraction_digits = mantissa.substr(static_cast<std::size_t>(point));
        t.d = integer(0, 6);
        const long long lead = t.has_point ? point - 1 : static_cast<long long>(mantissa.size()) - 1 - t.d;
        t.exponent = power - lead;
        t.has_exponent = t.exponent != 0 || integer(0, 3) == 0;
        t.exponent_letter = "EeDd\0"[integer(0, 4)];
        t.plus_written = integer(0, 1) == 1;
        return t;
    }

    // A random mantissa of mostly short, sometimes long digit strings.
    NumberText random_number() {
        const int length = integer(0, 9) == 0 ? integer(20, 60) : integer(1, 20);
        std::string mantissa = digits(length);
        if (integer(0, 4) != 0) mantissa[0] = static_cast<char>('1' + integer(0, 8));
        const int point = integer(0, 2) == 0 ? 0 : integer(1, length);
        long long power = 0;
        switch (integer(0, 5)) {
            case 0: power = integer(-12, 12); break;
            case 1: power = integer(-330, -300); break;  // subnormals and below
            case 2: power = integer(300, 310); break;    // near the largest double
            case 3: power = integer(-400, 400); break;
            default: power = integer(-30, 30); break;
        }
        return number(mantissa, point, power);
    }

    // A value at, just above or just below the halfway point between a random
    // double and the next one up.
    NumberText near_halfway() {
        std::uint64_t bits = random_() & 0x7FFFFFFFFFFFFFFF;
        if (bits >= 0x7FF0000000000000) bits ^= 0x4000000000000000;
        if (integer(0, 3) == 0) bits &= 0x000FFFFFFFFFFFFF;  // subnormal
        const exact_decimal::BinaryParts c = exact_decimal::binary_parts(std::bit_cast<double>(bits));
        Decimal halfway = exact_binary(2 * c.m + 1, c.q - 1);
        switch (integer(0, 4)) {
            case 0: break;
            case 1: halfway.digits += std::string(integer(1, 4), '0') + "1"; break;
            case 2: halfway.digits.resize(std::min(halfway.digits.size() - 1, std::size_t(integer(15, 40)))); break;
            case 3: halfway.digits += std::string(integer(0, 900), '0'); break;  // still the tie
            default: halfway.digits += std::string(integer(0, 900), '0') + "1"; break;
        }
        const int length = static_cast<int>(halfway.digits.size());
        return number(halfway.digits, integer(0, 1) == 0 ? 0 : integer(1, std::min(length, 30)),
                      halfway.exponent - 1);
    }

private:
    std::mt19937_64 random_;
};

TEST_F(ConvertReal, AgreesWithExactReferenceOnRandomTexts) {
    Generator g(19700101);
    int cases = 0;
    int failures = 0;
    int overflows = 0;
    int zeros = 0;
    int subnormals = 0;
    auto check = [&](const NumberText& t) {
        ++cases;
        const std::string problem = check_against_reference(t);
        if (!problem.empty() && ++failures <= 20) ADD_FAILURE() << problem;
        const Converted r = convert(t.text(), t.d);
        const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(r.value) & 0x7FFFFFFFFFFFFFFF;
        overflows += r.status == too_large;
        zeros += r.status == real_reference::converted && magnitude == 0;
        subnormals += r.status == real_reference::converted && magnitude != 0 && magnitude < 0x0010000000000000;
    };
    for (int i = 0; i < 160000; ++i) check(g.random_number());
    for (int i = 0; i < 40000; ++i) check(g.near_halfway());
    EXPECT_EQ(failures, 0) << "of " << cases;
    // The texts reach every range of the conversion.
    EXPECT_GT(overflows, 5000);
    EXPECT_GT(zeros, 5000);
    EXPECT_GT(subnormals, 5000);
}

// Random short texts over the characters of a number: the status follows the
// grammar (checked with a regular expression) and a number gets its value.
TEST_F(ConvertReal, RandomTextsFollowTheGrammar) {
    const std::regex grammar("([+-]?)([0-9]+)(\\.([0-9]*))?(([EeDd]([+-]?)|([+-]))([0-9]+))?");
    const char alphabet[] = "0123456789.+-EeDdx ";
    Generator g(42);
    int numbers = 0;
    int failures = 0;
    for (int i = 0; i < 30000; ++i) {
        std::string text;
        const int length = g.integer(1, 9);
        for (int k = 0; k < length; ++k) text += alphabet[g.integer(0, static_cast<int>(sizeof alphabet) - 2)];
        const int d = g.integer(0, 4);
        std::smatch m;
        std::string problem;
        if (std::regex_match(text, m, grammar)) {
            ++numbers;
            const long long written = m[9].matched ? std::stoll(m[9].str()) : 0;
            const bool minus_exponent = m[7].str() == "-" || m[8].str() == "-";
            const long long decimals = m[3].matched ? static_cast<long long>(m[4].length()) : d;
            problem = check_against_reference(text, d, m[1].str() == "-", m[2].str() + m[4].str(),
                                              (minus_exponent ? -written : written) - decimals);
        } else if (const Converted r = convert(text, d); r.status != bad_real || r.value != untouched) {
            problem = "\"" + text + "\": status " + real_reference::outcome_text(r.status);
        }
        if (!problem.empty() && ++failures <= 20) ADD_FAILURE() << problem;
    }
    EXPECT_GT(numbers, 3000);
    EXPECT_EQ(failures, 0);
}

// ---- A real field scanned where it lies --------------------------------------

// The scan of a field in the record's bytes must take as many bytes and give
// the same bits as the general editing (its text, then the conversion), or
// leave the field to it with the value untouched. Returns what the written
// form's scan made of it: whether it took the field.
bool expect_scans_agree(const std::string& field, int d) {
    SCOPED_TRACE("\"" + field + "\" d=" + std::to_string(d));
    const int w = static_cast<int>(field.size());
    const real_reference::EditedField edited = real_reference::edit_field(field);
    const Converted general = convert(edited.text, d);
    double written = untouched, plain = untouched;
    const int written_taken = records::scan_written_real(field.data(), w, d, &written);
    const int plain_taken = records::scan_plain_real(field.data(), w, d, &plain);
    for (const auto& [taken, value] : {std::pair{written_taken, written}, std::pair{plain_taken, plain}}) {
        if (taken < 0) {
            EXPECT_EQ(exact_decimal::bits_text(value), exact_decimal::bits_text(untouched));
            continue;
        }
        EXPECT_FALSE(edited.end_of_input);
        EXPECT_EQ(general.status, real_reference::converted);
        EXPECT_EQ(taken, edited.taken);
        EXPECT_EQ(exact_decimal::bits_text(value), exact_decimal::bits_text(general.value));
    }
    if (written_taken >= 0) {
        EXPECT_EQ(written_taken, w);
        EXPECT_GE(plain_taken, 0);
    }
    // A field said to hold no number fails in the general editing too.
    if (records::holds_no_number(field.data(), w)) {
        EXPECT_FALSE(edited.end_of_input);
        EXPECT_EQ(general.status, real_reference::bad_real);
    }
    return written_taken >= 0;
}

TEST_F(ConvertReal, FieldScansTakeWhatTheGeneralEditingTakes) {
    struct FieldCase {
        std::string field;
        int d;
        bool written;  // in the written form: taken word by word
    };
    const FieldCase cases[] = {
        {"  512345.6789", 4, true},
        {" 4203456.7890", 4, true},
        {"   174.2304", 4, true},
        {"-99999999.9999", 4, true},   // a sign and the most digits the form takes
        {"+12345678.1234", 4, true},
        {"00000001.0000", 4, true},
        {"123456789.1234", 4, false},  // nine integer digits
        {"      -0.0000", 4, true},    // negative zero
        {"       -.5000", 4, true},    // a sign right before the point
        {"        .0001", 4, true},
        {"      +.5000", 4, true},
        {"1.5", 1, true},
        {"12345678.1234567", 7, true},
        {"       .1234567", 7, true},
        {"  1234.56789012", 4, false},  // more decimals than the field's
        {"   1234.567 ", 4, false},      // a blank after the decimals
        {"  12 34.5678", 4, false},      // a blank among the digits
        {" - 1234.5678", 4, false},      // a blank after the sign
        {"  -+1234.5678", 4, false},
        {"  12-34.5678", 4, false},
        {"\t  1234.5678", 4, false},
        {"  1234.5678\r", 4, false},
        {"  1234,5678", 4, false},
        {"  1234.56\x1a" "8", 4, false},
        {"\xfa" "1234567.1234", 4, false},  // a byte that carries into the digit after it
        {"1234567\xfa.1234", 4, false},
        {"  1234.123\xfa", 4, false},
        {"**************", 4, false},  // the asterisks of a value that did not fit
        {"1.5E3", 4, false},
        {"       1E400", 4, false},    // too large for a double
        {"              ", 4, false},
        {"  .", 4, false},
        {"12345678", 4, false},        // no point: the last four digits are the decimals
    };
    for (const FieldCase& c : cases) EXPECT_EQ(expect_scans_agree(c.field, c.d), c.written) << c.field;
    // Fields that surely fail, and fields where an end comes before the stray byte.
    struct StrayCase {
        std::string field;
        bool fails;
    };
    const StrayCase strays[] = {
        {"    1.5000   P", true}, {" CODE MANHOLE", true}, {"**************", true}, {"   5O2345.6789", true},
        {"  12\x1aX", false},   {"  12,X", false},        {"  1.5\rX", false},        {"  1.5E3", false},
        {"  - 1 2 . 5", false},  {"\xfa", true},
    };
    for (const StrayCase& c : strays) {
        EXPECT_EQ(records::holds_no_number(c.field.data(), static_cast<int>(c.field.size())), c.fails) << c.field;
        expect_scans_agree(c.field, 4);
    }
}

// Every width and number of decimals the written form takes, every length
// of the integer part, each sign, with digits that change from case to case.
TEST_F(ConvertReal, TheWrittenFormInEveryWidthReadsAsTheGeneralEditing) {
    Generator g(7);
    int taken = 0;
    for (int d = 1; d <= 7; ++d) {
        for (int w = d + 1; w <= 16; ++w) {
            for (int integer_digits = 0; integer_digits <= w - d - 1; ++integer_digits) {
                for (const char* sign : {"", "-", "+"}) {
                    std::string text = sign;
                    for (int k = 0; k < integer_digits; ++k) text += static_cast<char>('0' + g.integer(0, 9));
                    text += '.';
                    for (int k = 0; k < d; ++k) text += static_cast<char>('0' + g.integer(0, 9));
                    if (static_cast<int>(text.size()) > w) continue;
                    const std::string field = std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
                    const bool written = expect_scans_agree(field, d);
                    EXPECT_EQ(written, integer_digits <= 8) << field;
                    taken += written;
                }
            }
        }
    }
    EXPECT_GT(taken, 1000);
}

}  // namespace
