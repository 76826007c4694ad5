// Exact decimal arithmetic for the tests of the real field conversions: big
// natural numbers in base 10^9, the exact decimal expansion of a double, the
// exact comparison of a decimal with a binary fraction, the bits of a double
// for messages, and a guard that makes invalid, divide-by-zero and overflow
// trap while a test runs. Test use only.
#pragma once

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#if defined(_WIN32)
#include <float.h>
#endif
#include <string>
#include <string_view>
#include <vector>

namespace exact_decimal {

// A natural number, limbs of base 10^9, least significant first, no leading
// zero limbs (zero has none).
class BigNat {
public:
    static constexpr std::uint32_t base = 1'000'000'000;

    explicit BigNat(std::uint64_t value = 0) {
        for (; value != 0; value /= base) limbs_.push_back(static_cast<std::uint32_t>(value % base));
    }

    // From decimal digits (no sign, no point).
    static BigNat from_digits(std::string_view digits) {
        BigNat n;
        for (std::size_t end = digits.size(); end > 0;) {
            const std::size_t begin = end >= 9 ? end - 9 : 0;
            std::uint32_t limb = 0;
            for (std::size_t i = begin; i < end; ++i) limb = limb * 10 + static_cast<std::uint32_t>(digits[i] - '0');
            n.limbs_.push_back(limb);
            end = begin;
        }
        n.trim();
        return n;
    }

    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % base);
            carry = product / base;
        }
        for (; carry != 0; carry /= base) limbs_.push_back(static_cast<std::uint32_t>(carry % base));
        trim();
    }

    void multiply_pow2(int n) {
        for (; n >= 29; n -= 29) multiply(1u << 29);
        if (n > 0) multiply(1u << n);
    }

    void multiply_pow5(int n) {
        constexpr std::uint32_t five13 = 1'220'703'125;
        for (; n >= 13; n -= 13) multiply(five13);
        std::uint32_t rest = 1;
        for (; n > 0; --n) rest *= 5;
        multiply(rest);
    }

    bool is_zero() const { return limbs_.empty(); }

    std::string digits() const {
        if (limbs_.empty()) return "0";
        std::string text = std::to_string(limbs_.back());
        for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
            const std::string limb = std::to_string(limbs_[i]);
            text.append(9 - limb.size(), '0');
            text += limb;
        }
        return text;
    }

    friend int compare(const BigNat& a, const BigNat& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// The bits of a double in hexadecimal, for failure messages.
inline std::string bits_text(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
    return text;
}

// A finite double as m × 2^q with m a natural number below 2^53.
struct BinaryParts {
    std::uint64_t m;
    int q;
};

inline BinaryParts binary_parts(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074};
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// An exact decimal value 0.digits × 10^exponent, digits without leading or
// trailing zeros; empty for zero. exact_decimal gives |x| for a finite x.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The exact decimal value of m × 2^q.
inline Decimal exact_binary(std::uint64_t m, int q) {
    if (m == 0) return {};
    for (; m % 2 == 0; m /= 2) ++q;
    BigNat n(m);
    int scale = 0;  // the value is n × 10^scale
    if (q >= 0) {
        n.multiply_pow2(q);
    } else {
        n.multiply_pow5(-q);
        scale = q;
    }
    Decimal result{n.digits(), 0};
    result.exponent = static_cast<int>(result.digits.size()) + scale;
    while (result.digits.back() == '0') result.digits.pop_back();
    return result;
}

inline Decimal exact_decimal(double x) {
    const BinaryParts parts = binary_parts(x);
    return exact_binary(parts.m, parts.q);
}

// Compares N × 10^e (N given by its decimal digits) with numbers H × 2^h for
// one h, scaling both sides to natural numbers by a common factor.
class DecimalVersusBinary {
public:
    DecimalVersusBinary(std::string_view n_digits, int e, int h) : left_(BigNat::from_digits(n_digits)) {
        const int scale2 = std::max({0, -e, -h});
        const int scale5 = std::max(0, -e);
        int left2 = e + scale2;
        right2_ = h + scale2;
        const int common = std::min(left2, right2_);
        left2 -= common;
        right2_ -= common;
        left_.multiply_pow2(left2);
        left_.multiply_pow5(e + scale5);
        right5_ = scale5;
    }

    // Sign of N × 10^e − H × 2^h.
    int compare_with(std::uint64_t H) const {
        BigNat right(H);
        right.multiply_pow2(right2_);
        right.multiply_pow5(right5_);
        return compare(left_, right);
    }

private:
    BigNat left_;
    int right2_ = 0;
    int right5_ = 0;
};

// Makes invalid operation, division by zero and overflow trap for its life.
// On Windows it also sets the rest of the program's settings, which the
// 32-bit x87 unit does not have by default: double precision, rounding to
// nearest.
class TrapGuard {
public:
#if defined(_WIN32)
    TrapGuard() {
        _clearfp();
        unsigned int control;
        _controlfp_s(&control, _PC_53 | _RC_NEAR | _EM_UNDERFLOW | _EM_INEXACT | _EM_DENORMAL, mask);
    }
    ~TrapGuard() {
        _clearfp();
        unsigned int control;
        _controlfp_s(&control, _CW_DEFAULT, mask);
    }
#else
    TrapGuard() {
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    }
    ~TrapGuard() { fedisableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }
#endif
    TrapGuard(const TrapGuard&) = delete;
    TrapGuard& operator=(const TrapGuard&) = delete;

private:
#if defined(_WIN32)
    static constexpr unsigned int mask = _MCW_PC | _MCW_RC | _MCW_EM;
#endif
};

}  // namespace exact_decimal
