// Tests of the real output field Fw.d: the worked F11.4 values, the names of
// infinity and not-a-number, rounding and fitting in other widths, and a
// comparison with an exact decimal reference on many random values. Every
// test runs with invalid, divide-by-zero and overflow trapping.
#include "records/edit_real.h"

#include "tests/unit/exact_decimal.h"
#include "tests/unit/real_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using real_reference::reference_field;

class EditReal : public ::testing::Test {
    exact_decimal::TrapGuard traps_;
};

// The field as edit_real writes it; fails when it writes past w.
std::string field(double x, int w, int d) {
    std::string out(static_cast<std::size_t>(w) + 8, '\x7f');
    records::edit_real(x, w, d, out.data());
    EXPECT_EQ(out.substr(static_cast<std::size_t>(w)), std::string(8, '\x7f'));
    out.resize(static_cast<std::size_t>(w));
    return out;
}

// The same for a field whose width and decimals are constants.
template <int w, int d>
std::string constant_field(double x) {
    std::string out(static_cast<std::size_t>(w) + 8, '\x7f');
    records::edit_real<w, d>(x, out.data());
    EXPECT_EQ(out.substr(static_cast<std::size_t>(w)), std::string(8, '\x7f'));
    out.resize(static_cast<std::size_t>(w));
    return out;
}

TEST_F(EditReal, TrapsAreOnWhileTheTestsRun) {
    volatile double zero = 0.0;
    EXPECT_DEATH({ [[maybe_unused]] volatile double quotient = 1.0 / zero; }, "");
}

// ---- Hand-picked values --------------------------------------------------

struct FieldCase {
    double x;
    int w;
    int d;
    const char* expected;
};

void expect_fields(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
        EXPECT_EQ(field(c.x, c.w, c.d), c.expected)
            << "x " << exact_decimal::bits_text(c.x) << " F" << c.w << "." << c.d;
        if (c.w == 11 && c.d == 4) {
            EXPECT_EQ((constant_field<11, 4>(c.x)), c.expected);
        }
    }
}

TEST_F(EditReal, WorkedElevenFourValues) {
    expect_fields({
        {0.0, 11, 4, "      .0000"},
        {-0.0, 11, 4, "      .0000"},
        {0.5, 11, 4, "      .5000"},
        {-0.5, 11, 4, "     -.5000"},
        {12.3456, 11, 4, "    12.3456"},
        {-1.5, 11, 4, "    -1.5000"},
        {100.25, 11, 4, "   100.2500"},
        {0.00004, 11, 4, "      .0000"},
        {-0.00003, 11, 4, "      .0000"},
        {0.00005, 11, 4, "      .0001"},
        {-0.00007, 11, 4, "     -.0001"},
        {0.00035, 11, 4, "      .0004"},  // 3.4999999999999999644e-4
        {9.99996, 11, 4, "    10.0000"},
        {999999.9999, 11, 4, "999999.9999"},
        {-99999.9999, 11, 4, "-99999.9999"},
        {-123456.7, 11, 4, "***********"},
        {-999999999.99, 11, 4, "***********"},
    });
}

TEST_F(EditReal, RoundingAndFitting) {
    expect_fields({
        {0.0, 5, 0, "   0."},  // no digit at all: a lone "0" before the point
        {-0.0, 2, 0, "0."},
        {0.3, 3, 0, " 0."},
        {-0.3, 3, 0, " 0."},  // rounds to nothing: no sign
        {0.5, 3, 0, " 1."},
        {-0.7, 3, 0, "-1."},
        {0.0, 1, 0, "*"},
        {999999.99996, 11, 4, "***********"},  // carry makes a seventh integer digit
        {-99999.99996, 11, 4, "***********"},
        {999999.99995, 11, 4, "999999.9999"},  // 999999.99994999997: below the tie
        {0.125, 5, 2, "  .13"},                // an exact tie rounds up
        {-0.125, 5, 2, " -.13"},
        {0.000049, 11, 4, "      .0000"},
        {0.0000049, 11, 4, "      .0000"},   // too small to show
        {-0.0000049, 11, 4, "      .0000"},
        {1e20, 26, 4, "100000000000000000000.0000"},  // 16 digits at most
        {123456789012345678.0, 21, 2, "123456789012345700.00"},
        {0.1, 30, 25, "    .1000000000000000000000000"},
        // 787397.157078952644951...: 18 rounded digits end in 45, the 17th
        // exact digit is 4, so the sixteenth place does not round up.
        {787397.1570789526, 20, 10, "   787397.1570789526"},
        {DBL_MAX, 11, 4, "***********"},
        {-DBL_MAX, 11, 4, "***********"},
        {DBL_TRUE_MIN, 11, 4, "      .0000"},
        {-DBL_TRUE_MIN, 6, 30, "******"},
        {DBL_MIN, 3, 0, " 0."},
    });
    const std::string max_integer = "1797693134862316" + std::string(293, '0');
    EXPECT_EQ(field(DBL_MAX, 312, 2), max_integer + ".00");
    EXPECT_EQ(field(-DBL_MAX, 312, 1), "-" + max_integer + ".0");
    EXPECT_EQ(field(-DBL_MAX, 311, 1), std::string(311, '*'));
}

// Values a hair either side of a tie at the last decimal, with scaled values
// of nine to twelve digits, where the fast editing changes the width of the
// window it leaves to the exact one (ten digits): each field as the exact
// reference makes it.
TEST_F(EditReal, NearTiesAroundTenScaledDigitsAgreeWithTheReference) {
    for (const double tie : {99999.99995, 999999.99995, 1000000.00005, 9999999.99995, 12345678.12345, 4203456.78905}) {
        double x = tie;
        for (int i = 0; i < 6; ++i) x = std::nextafter(x, 0.0);
        for (int i = 0; i < 12; ++i, x = std::nextafter(x, 1e300)) {
            for (const double v : {x, -x}) {
                for (const int w : {11, 13, 16}) {
                    EXPECT_EQ(field(v, w, 4), real_reference::reference_field(v, w, 4))
                        << "x " << exact_decimal::bits_text(v) << " F" << w << ".4";
                }
                EXPECT_EQ((constant_field<11, 4>(v)), real_reference::reference_field(v, 11, 4));
            }
        }
    }
}

TEST_F(EditReal, InfinityAndNotANumber) {
    struct SpecialCase {
        std::uint64_t bits;
        int w;
        const char* expected;
    };
    const SpecialCase cases[] = {
        {0x7FF0000000000000, 11, "1#INF......"},
        {0xFFF0000000000000, 11, "1#INF......"},  // no sign
        {0x7FF8000000000000, 11, "1#QNAN....."},
        {0xFFF8000000000001, 11, "1#QNAN....."},
        {0x7FFFFFFFFFFFFFFF, 6, "1#QNAN"},
#if !defined(__i386__) || defined(__SSE2_MATH__)
        // On the x87 unit a signalling not-a-number cannot reach the editing
        // intact: loading it is an invalid operation, which traps (and with
        // the trap masked it turns quiet). The program never has one.
        {0x7FF0000000000001, 11, "1#SNAN....."},
        {0xFFF4000000000000, 8, "1#SNAN.."},
#endif
        {0xFFF8000000000000, 11, "1#IND......"},
        {0xFFF8000000000000, 3, "1#I"},
        {0x7FF0000000000000, 1, "1"},
    };
    for (const SpecialCase& c : cases) {
        EXPECT_EQ(field(std::bit_cast<double>(c.bits), c.w, 4), c.expected) << std::hex << c.bits;
    }
}

// ---- Random values against the reference ----------------------------------

struct Format {
    int w;
    int d;
};

constexpr Format random_formats[] = {
    {1, 0},  {2, 0},   {5, 0},   {6, 1},   {8, 2},   {10, 3},  {12, 5},  {14, 6},
    {20, 8}, {25, 12}, {34, 16}, {40, 20}, {50, 30}, {330, 4}, {340, 30},
};

struct Sample {
    double x;
    Format format;  // checked besides F11.4
};

class Generator {
public:
    explicit Generator(std::uint64_t seed) : random_(seed) {}

    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::uint64_t bits() { return random_(); }
    double signed_value(double x) { return integer(0, 1) == 1 ? -x : x; }

    std::string digits(int count, bool nonzero_first) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + integer(i == 0 && nonzero_first, 9));
        return text;
    }

    Format any_format() { return random_formats[integer(0, static_cast<int>(std::size(random_formats)) - 1)]; }

private:
    std::mt19937_64 random_;
};

// x and up to `spread` neighbouring doubles on either side.
void add_with_neighbours(std::vector<Sample>& samples, double x, int spread, Format format) {
    double up = x;
    double down = x;
    samples.push_back({x, format});
    for (int i = 0; i < spread; ++i) {
        up = std::nextafter(up, DBL_MAX);
        down = std::nextafter(down, -DBL_MAX);
        samples.push_back({up, format});
        samples.push_back({down, format});
    }
}

std::vector<Sample> random_samples() {
    Generator g(20240601);
    std::vector<Sample> samples;
    // Any finite bit pattern, subnormals included.
    for (int i = 0; i < 25000; ++i) {
        std::uint64_t bits = g.bits();
        if ((bits & 0x7FF0000000000000) == 0x7FF0000000000000) bits ^= 0x4000000000000000;
        if (i % 5 == 0) bits &= 0x800FFFFFFFFFFFFF;
        samples.push_back({std::bit_cast<double>(bits), g.any_format()});
    }
    // Short decimals of every magnitude a field shows.
    for (int i = 0; i < 30000; ++i) {
        const std::string text = g.digits(g.integer(1, 9), true) + "e" + std::to_string(g.integer(-12, 12));
        samples.push_back({g.signed_value(std::strtod(text.c_str(), nullptr)), g.any_format()});
    }
    // Near a tie at the d-th decimal: k + 0.5 × 10^-d and its neighbours.
    for (int i = 0; i < 14000; ++i) {
        const int d = g.integer(0, 6);
        const std::string text = g.digits(g.integer(1, 10), false) + "." + g.digits(d, false) + "5";
        const double x = g.signed_value(std::strtod(text.c_str(), nullptr));
        add_with_neighbours(samples, x, 2, {20, d});
    }
    // Near a tie at the fourth decimal of F11.4 (and three decimals fewer),
    // at every magnitude the field shows; and tiny values near 0.00005, and
    // powers of two about 2^-16, where F11.4 rounds to .0000 or .0001.
    for (int i = 0; i < 12000; ++i) {
        const int d = g.integer(0, 4);
        const std::string text = g.digits(g.integer(1, 11), false) + "." + g.digits(d, false) + "5";
        add_with_neighbours(samples, g.signed_value(std::strtod(text.c_str(), nullptr)), 3, {11 + d, d});
    }
    for (int i = 0; i < 2000; ++i) {
        const std::string text = "0.0000" + g.digits(g.integer(1, 17), true);
        add_with_neighbours(samples, g.signed_value(std::strtod(text.c_str(), nullptr)), 2, {11, 4});
        const double power = std::ldexp(1.0 + g.integer(0, 1 << 20) * 0x1p-20, -g.integer(12, 70));
        add_with_neighbours(samples, g.signed_value(power), 2, {8, g.integer(0, 4)});
    }
    // Near a boundary at the 17th digit, shown to 16 digits: 0.P45, 0.P5 and
    // 0.P4999 times a power of ten, P of 16 digits, and their neighbours.
    const char* tails[] = {"45", "5", "4999", "55", "95"};
    for (int i = 0; i < 12000; ++i) {
        const int e = g.integer(-20, 25);
        const std::string text = "0." + g.digits(16, true) + tails[g.integer(0, 4)] + "e" + std::to_string(e);
        const double x = g.signed_value(std::strtod(text.c_str(), nullptr));
        add_with_neighbours(samples, x, 2, {60, std::clamp(16 - e + g.integer(0, 2), 0, 30)});
    }
    // Doubles whose exact value has 18 significant digits ending in 5 (ties at
    // 17 digits): odd M × 2^-j with M × 5^j of 18 digits.
    for (int i = 0; i < 15000; ++i) {
        const int j = g.integer(2, 23);
        double low = 1e17;
        for (int k = 0; k < j; ++k) low /= 5;
        const auto first = static_cast<std::uint64_t>(std::ceil(low));
        const std::uint64_t last = std::min(static_cast<std::uint64_t>(low * 10), (std::uint64_t{1} << 53) - 1);
        if (first >= last) continue;
        const std::uint64_t m = (first + g.bits() % (last - first)) | 1;
        samples.push_back({g.signed_value(std::ldexp(static_cast<double>(m), -j)), {60, g.integer(0, 30)}});
    }
    return samples;
}

// Fields of constant width and decimals, compared with the same field
// edited with its width and decimals given at run time: every width of a
// common-case field (d <= 4) that the text fits or overflows, and wider ones.
struct ConstantFormat {
    Format format;
    std::string (*edit)(double);
};

constexpr ConstantFormat constant_formats[] = {
    {{1, 0}, constant_field<1, 0>},   {{2, 0}, constant_field<2, 0>},   {{3, 0}, constant_field<3, 0>},
    {{5, 4}, constant_field<5, 4>},   {{6, 4}, constant_field<6, 4>},   {{8, 2}, constant_field<8, 2>},
    {{11, 3}, constant_field<11, 3>}, {{12, 1}, constant_field<12, 1>}, {{16, 4}, constant_field<16, 4>},
    {{20, 0}, constant_field<20, 0>}, {{32, 4}, constant_field<32, 4>}, {{33, 4}, constant_field<33, 4>},
    {{40, 2}, constant_field<40, 2>}, {{14, 6}, constant_field<14, 6>},
};

TEST_F(EditReal, AgreesWithExactReferenceOnRandomValues) {
    const std::vector<Sample> samples = random_samples();
    ASSERT_GE(samples.size(), 200000u);
    int failures = 0;
    auto compare = [&](double x, Format f, const std::string& actual, const std::string& expected) {
        if (actual != expected && ++failures <= 20) {
            ADD_FAILURE() << "x " << exact_decimal::bits_text(x) << " F" << f.w << "." << f.d
                          << ": got \"" << actual << "\", expected \"" << expected << "\"";
        }
    };
    for (const Sample& s : samples) {
        for (const Format f : {Format{11, 4}, s.format}) {
            const std::string expected = reference_field(s.x, f.w, f.d);
            compare(s.x, f, field(s.x, f.w, f.d), expected);
            if (f.w == 11 && f.d == 4) compare(s.x, f, constant_field<11, 4>(s.x), expected);
        }
        for (const ConstantFormat& c : constant_formats) {
            compare(s.x, c.format, c.edit(s.x), field(s.x, c.format.w, c.format.d));
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
