#pragma once
// SoftExtended: the x87's 80-bit extended format computed in integer arithmetic, for
// targets whose long double is another format. The bit pattern is the x87's: a sign, a
// 15-bit exponent (bias 16383) and a 64-bit significand with an explicit integer bit;
// exponent 0 holds zero and the subnormals, exponent 0x7FFF the infinities and NaNs.
//
// + - * /, sqrt, the comparisons and every conversion give exactly what the x87
// computes with its precision control at 64 bits and rounding to nearest even: the
// same results for normal, subnormal and overflowing values, the same signed zeros,
// and NaN results as the x87 makes them (the quieted operand NaN, the larger
// significand of two, the negative "indefinite" NaN for an invalid operation).
// Conversions to integers truncate toward zero; a value out of the integer's range or
// a NaN gives the integer's smallest value, as the x87's store does.
//
// sin, cos, exp and log are evaluated with about 104 bits and rounded once; log within
// 2^-32 of 1 with 256 fraction bits, enough to round ln(1 + r) correctly there.
#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

class SoftExtended {
public:
    static constexpr int bias = 16383;
    static constexpr std::uint16_t maxExponent = 0x7FFF;
    static constexpr std::uint64_t integerBit = std::uint64_t(1) << 63;
    static constexpr std::uint64_t quietBit = std::uint64_t(1) << 62;

    constexpr SoftExtended() = default;

    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    constexpr SoftExtended(T value) {  // NOLINT: every integer converts exactly
        if (value == 0) return;
        bool negative = false;
        std::uint64_t magnitude;
        if constexpr (std::is_signed_v<T>) {
            negative = value < 0;
            magnitude = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                 : static_cast<std::uint64_t>(value);
        } else {
            magnitude = static_cast<std::uint64_t>(value);
        }
        const int shift = std::countl_zero(magnitude);
        m_ = magnitude << shift;
        se_ = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (bias + 63 - shift));
    }

    constexpr SoftExtended(double value) { *this = fromDouble(value); }  // NOLINT: exact
    constexpr SoftExtended(float value) : SoftExtended(static_cast<double>(value)) {}  // NOLINT: exact

    // Literals: the decimal constant rounded to the x87 format. On targets whose long
    // double has at least the x87's precision the literal's value rounds once more to
    // 64 bits; only a constant lying exactly halfway in that wider format could round
    // differently from the x87's one rounding of the decimal text.
#if LDBL_MANT_DIG >= 64
    consteval SoftExtended(long double value) { *this = fromLongDouble(value); }  // NOLINT: constants only
#else
    // A long double narrower than the x87's has rounded the value already: constants
    // are written as _ext literals (runtime/Extended.h).
    SoftExtended(long double value) = delete;
#endif

    static constexpr SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
        SoftExtended r;
        r.se_ = signExponent;
        r.m_ = significand;
        return r;
    }
    constexpr std::uint16_t signExponent() const { return se_; }
    constexpr std::uint64_t significand() const { return m_; }

    static constexpr SoftExtended infinity(bool negative = false) {
        return fromBits(static_cast<std::uint16_t>(maxExponent | (negative ? 0x8000 : 0)), integerBit);
    }
    static constexpr SoftExtended indefinite() { return fromBits(0xFFFF, integerBit | quietBit); }

    constexpr bool isNaN() const { return (se_ & maxExponent) == maxExponent && (m_ << 1) != 0; }
    constexpr bool isInf() const { return (se_ & maxExponent) == maxExponent && (m_ << 1) == 0; }
    constexpr bool isZero() const { return (se_ & maxExponent) == 0 && m_ == 0; }
    constexpr bool signBit() const { return (se_ & 0x8000) != 0; }
    constexpr int biasedExponent() const { return se_ & maxExponent; }

    explicit constexpr operator double() const;
    explicit constexpr operator float() const { return static_cast<float>(static_cast<double>(*this)); }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    explicit constexpr operator T() const {
        if constexpr (std::is_signed_v<T>) {
            if constexpr (sizeof(T) <= 2)
                return static_cast<T>(truncateSigned(16));
            else
                return static_cast<T>(truncateSigned(sizeof(T) * 8));
        } else {
            // As the compilers do it: below 2^63 through the signed conversion, above
            // it from the value less 2^63 with the top bit put back.
            constexpr SoftExtended twoTo63 = fromBits(bias + 63, integerBit);
            if (!(twoTo63 <= *this)) return static_cast<T>(static_cast<std::uint64_t>(truncateSigned(64)));
            return static_cast<T>(static_cast<std::uint64_t>((*this - twoTo63).truncateSigned(64)) ^ integerBit);
        }
    }

    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b);
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b);
    constexpr SoftExtended operator-() const { return fromBits(se_ ^ 0x8000, m_); }
    constexpr SoftExtended operator+() const { return *this; }
    constexpr SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    constexpr SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    constexpr SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    constexpr SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    friend constexpr bool operator==(SoftExtended a, SoftExtended b);
    friend constexpr bool operator<(SoftExtended a, SoftExtended b);
    friend constexpr bool operator<=(SoftExtended a, SoftExtended b);
    friend constexpr bool operator>=(SoftExtended a, SoftExtended b);

    // Rounds sign * significand * 2^(exponent - bias - 127) to the format: the
    // significand has its top bit set; its low bit may carry the sticky bit of lower
    // ones. Subnormal results and overflow to infinity are rounded as the x87 does.
    static constexpr SoftExtended round(bool negative, int exponent, unsigned __int128 significand);

private:
    std::uint64_t m_ = 0;
    std::uint16_t se_ = 0;

    static constexpr SoftExtended fromDouble(double value);
    static constexpr SoftExtended fromLongDouble(long double value);
    static constexpr SoftExtended add(SoftExtended a, SoftExtended b, bool subtract);
    static constexpr SoftExtended nanResult(SoftExtended a, SoftExtended b);
    constexpr std::int64_t truncateSigned(int bits) const;

    // Magnitudes order as (exponent, significand) for the encodings this type makes.
    constexpr __int128 orderKey() const {
        if (isZero()) return 0;
        const __int128 magnitude = (static_cast<__int128>(se_ & maxExponent) << 64) | m_;
        return signBit() ? -magnitude : magnitude;
    }
    // The exponent of a finite nonzero value with its significand normalized (top bit
    // set); subnormals give exponents below 1.
    constexpr int normalize(std::uint64_t& significand) const {
        int exponent = biasedExponent();
        significand = m_;
        if (exponent == 0) {
            const int shift = std::countl_zero(significand);
            significand <<= shift;
            exponent = 1 - shift;
        }
        return exponent;
    }
    friend SoftExtended softSqrt(SoftExtended);
    friend SoftExtended softLdexp(SoftExtended, int);
    friend SoftExtended softFrexp(SoftExtended, int*);
    friend SoftExtended softTrunc(SoftExtended);
};

// In WebAssembly a SoftExtended argument or result passes through memory: + - and *
// are written into the loops that use them.
#if defined(__wasm__)
#define ORVANE_SOFT_INLINE [[gnu::always_inline]]
#else
#define ORVANE_SOFT_INLINE
#endif

namespace soft_detail {
// The 128-bit steps of + - * on the two 64-bit halves. Where the processor has no
// 64x64-bit product with a 128-bit result (WebAssembly), the compiler makes every
// 128-bit multiplication and every shift by a variable count a call into its support
// library that passes the operands through memory; these keep them inline.
constexpr std::uint64_t high64(unsigned __int128 v) { return static_cast<std::uint64_t>(v >> 64); }
constexpr unsigned __int128 join64(std::uint64_t high, std::uint64_t low) {
    return (static_cast<unsigned __int128>(high) << 64) | low;
}
constexpr int countlZero128(unsigned __int128 v) {
    const std::uint64_t hi = high64(v);
    return hi ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}
// a * b from four 32x32-bit products.
constexpr unsigned __int128 productOfHalves(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32, bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh, highLow = aHigh * bLow;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    return join64(aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
                  (middle << 32) | (lowLow & 0xFFFFFFFFu));
}
constexpr unsigned __int128 product64(std::uint64_t a, std::uint64_t b) {
#if defined(__wasm__)
    return productOfHalves(a, b);
#else
    return static_cast<unsigned __int128>(a) * b;
#endif
}
// (high 2^64 + low) / divisor and the remainder, for high < divisor and a divisor with
// its top bit set, in 32-bit digits (long division with two-digit trial quotients), so
// that only 64-bit divisions are used.
constexpr std::uint64_t divideByNormalized(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                           std::uint64_t& remainder) {
    constexpr std::uint64_t base = std::uint64_t(1) << 32;
    const std::uint64_t d1 = divisor >> 32, d0 = divisor & 0xFFFFFFFFu;
    const std::uint64_t n1 = low >> 32, n0 = low & 0xFFFFFFFFu;
    // The first digit from high and n1, corrected at most twice.
    std::uint64_t q1 = high / d1, rest = high - q1 * d1;
    while (q1 >= base || q1 * d0 > ((rest << 32) | n1)) {
        --q1;
        rest += d1;
        if (rest >= base) break;
    }
    const std::uint64_t middle = (high << 32) + n1 - q1 * divisor;  // below the divisor
    std::uint64_t q0 = middle / d1;
    rest = middle - q0 * d1;
    while (q0 >= base || q0 * d0 > ((rest << 32) | n0)) {
        --q0;
        rest += d1;
        if (rest >= base) break;
    }
    remainder = (middle << 32) + n0 - q0 * divisor;
    return (q1 << 32) | q0;
}
// (high 2^64 + low) / divisor, the divisor's top bit set, and the remainder.
constexpr unsigned __int128 divide128(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                      std::uint64_t& remainder) {
#if defined(__wasm__)
    const std::uint64_t top = high >= divisor ? 1 : 0;  // high < 2 divisor
    return join64(top, divideByNormalized(high - (top ? divisor : 0), low, divisor, remainder));
#else
    const unsigned __int128 numerator = join64(high, low), quotient = numerator / divisor;
    remainder = static_cast<std::uint64_t>(numerator - quotient * divisor);
    return quotient;
#endif
}
// v << shift, 0 <= shift < 128.
constexpr unsigned __int128 shiftLeft(unsigned __int128 v, int shift) {
    const std::uint64_t hi = high64(v), lo = static_cast<std::uint64_t>(v);
    if (shift == 0) return v;
    if (shift >= 64) return join64(lo << (shift - 64), 0);
    return join64((hi << shift) | (lo >> (64 - shift)), lo << shift);
}
// v >> shift with the lost bits or'ed into the lowest bit.
constexpr unsigned __int128 shiftRightSticky(unsigned __int128 v, int shift) {
    if (shift <= 0) return v;
    if (shift >= 128) return v != 0 ? 1 : 0;
    const std::uint64_t hi = high64(v), lo = static_cast<std::uint64_t>(v);
    if (shift < 64) {
        const std::uint64_t lost = lo << (64 - shift);
        return join64(hi >> shift, (lo >> shift) | (hi << (64 - shift)) | (lost != 0 ? 1 : 0));
    }
    const bool lost = lo != 0 || (shift > 64 && (hi << (128 - shift)) != 0);
    return join64(0, (shift == 64 ? hi : hi >> (shift - 64)) | (lost ? 1 : 0));
}
}  // namespace soft_detail

constexpr SoftExtended SoftExtended::round(bool negative, int exponent, unsigned __int128 significand) {
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (exponent <= 0) {
        significand = soft_detail::shiftRightSticky(significand, 1 - exponent);
        exponent = 0;
    }
    std::uint64_t high = static_cast<std::uint64_t>(significand >> 64);
    const std::uint64_t low = static_cast<std::uint64_t>(significand);
    if (low > integerBit || (low == integerBit && (high & 1))) {
        ++high;
        if (high == 0) {  // carried out of the top: the next power of two
            high = integerBit;
            ++exponent;
        }
    }
    if (exponent == 0 && (high & integerBit)) exponent = 1;  // a subnormal rounded up to the smallest normal
    if (exponent >= maxExponent) return infinity(negative);
    return fromBits(static_cast<std::uint16_t>(sign | exponent), high);
}

constexpr SoftExtended SoftExtended::nanResult(SoftExtended a, SoftExtended b) {
    if (a.isNaN() && b.isNaN()) {
        const std::uint64_t ma = a.m_ | quietBit, mb = b.m_ | quietBit;
        if (ma != mb) return fromBits(ma > mb ? a.se_ : b.se_, ma > mb ? ma : mb);
        return fromBits(a.se_ & b.se_, ma);  // equal significands: the positive one
    }
    const SoftExtended n = a.isNaN() ? a : b;
    return fromBits(n.se_, n.m_ | quietBit);
}

ORVANE_SOFT_INLINE constexpr SoftExtended SoftExtended::add(SoftExtended a, SoftExtended b, bool subtract) {
    const bool signA = a.signBit();
    const bool signB = b.signBit() != subtract;
    const int ea0 = a.biasedExponent(), eb0 = b.biasedExponent();
    std::uint64_t ma = a.m_, mb = b.m_;
    int ea = ea0, eb = eb0;
    // Both normal (the usual case): the significands are normalized already.
    if (static_cast<unsigned>(ea0 - 1) >= maxExponent - 1 || static_cast<unsigned>(eb0 - 1) >= maxExponent - 1) {
        if (ea0 == maxExponent || eb0 == maxExponent) {
            if (a.isNaN() || b.isNaN()) return nanResult(a, b);
            if (a.isInf() && b.isInf()) return signA == signB ? a : indefinite();
            return a.isInf() ? a : infinity(signB);
        }
        if (b.isZero()) {
            if (a.isZero()) return fromBits(signA && signB ? 0x8000 : 0, 0);
            return a;
        }
        if (a.isZero()) return fromBits(static_cast<std::uint16_t>((signB ? 0x8000 : 0) | eb0), b.m_);
        ea = a.normalize(ma);
        eb = b.normalize(mb);
    }
    bool negative = signA;
    if (ea < eb || (ea == eb && ma < mb)) {
        std::swap(ea, eb);
        std::swap(ma, mb);
        negative = signB;
    }
    // The larger significand with its top bit at 126, the smaller one aligned to it.
    const unsigned __int128 big = static_cast<unsigned __int128>(ma) << 63;
    const unsigned __int128 small =
        soft_detail::shiftRightSticky(static_cast<unsigned __int128>(mb) << 63, ea - eb);
    if (signA == signB) {
        const unsigned __int128 sum = big + small;
        if (sum >> 127) return round(negative, ea + 1, sum);
        return round(negative, ea, sum << 1);
    }
    const unsigned __int128 difference = big - small;
    if (difference == 0) return SoftExtended();  // x - x is +0 when rounding to nearest
    const int shift = soft_detail::countlZero128(difference);
    return round(negative, ea + 1 - shift, soft_detail::shiftLeft(difference, shift));
}

// The operators are declared at namespace scope so that values with a conversion to
// SoftExtended (the six-byte reals) combine through them as they would as long double.
ORVANE_SOFT_INLINE constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return SoftExtended::add(a, b, false);
}
ORVANE_SOFT_INLINE constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return SoftExtended::add(a, b, true);
}

constexpr bool operator==(SoftExtended a, SoftExtended b) {
    if (a.isNaN() || b.isNaN()) return false;
    if (a.isZero() && b.isZero()) return true;
    return a.se_ == b.se_ && a.m_ == b.m_;
}
constexpr bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
constexpr bool operator<(SoftExtended a, SoftExtended b) {
    if (a.isNaN() || b.isNaN()) return false;
    return a.orderKey() < b.orderKey();
}
constexpr bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
constexpr bool operator<=(SoftExtended a, SoftExtended b) {
    if (a.isNaN() || b.isNaN()) return false;
    return a.orderKey() <= b.orderKey();
}
constexpr bool operator>=(SoftExtended a, SoftExtended b) { return b <= a; }


ORVANE_SOFT_INLINE constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
    using S = SoftExtended;
    const bool negative = a.signBit() != b.signBit();
    std::uint64_t ma = a.m_, mb = b.m_;
    int ea = a.biasedExponent(), eb = b.biasedExponent();
    if (static_cast<unsigned>(ea - 1) >= S::maxExponent - 1 || static_cast<unsigned>(eb - 1) >= S::maxExponent - 1) {
        if (a.biasedExponent() == S::maxExponent || b.biasedExponent() == S::maxExponent) {
            if (a.isNaN() || b.isNaN()) return S::nanResult(a, b);
            if (a.isZero() || b.isZero()) return S::indefinite();
            return S::infinity(negative);
        }
        if (a.isZero() || b.isZero()) return S::fromBits(negative ? 0x8000 : 0, 0);
        ea = a.normalize(ma);
        eb = b.normalize(mb);
    }
    const unsigned __int128 product = soft_detail::product64(ma, mb);
    const int exponent = ea + eb - S::bias;
    if (product >> 127) return S::round(negative, exponent + 1, product);
    return S::round(negative, exponent, product << 1);
}

constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
    using S = SoftExtended;
    const bool negative = a.signBit() != b.signBit();
    if (a.biasedExponent() == S::maxExponent || b.biasedExponent() == S::maxExponent) {
        if (a.isNaN() || b.isNaN()) return S::nanResult(a, b);
        if (a.isInf() && b.isInf()) return S::indefinite();
        if (a.isInf()) return S::infinity(negative);
        return S::fromBits(negative ? 0x8000 : 0, 0);
    }
    if (b.isZero()) return a.isZero() ? S::indefinite() : S::infinity(negative);
    if (a.isZero()) return S::fromBits(negative ? 0x8000 : 0, 0);
    std::uint64_t ma = 0, mb = 0;
    const int ea = a.normalize(ma), eb = b.normalize(mb);
    std::uint64_t remainder = 0;
    const unsigned __int128 quotient = soft_detail::divide128(ma, 0, mb, remainder);  // (ma 2^64) / mb
    const int exponent = ea - eb + S::bias;
    if (quotient >> 64) {  // ma >= mb: 65 quotient bits
        return S::round(negative, exponent, (quotient << 63) | (remainder != 0 ? 1 : 0));
    }
    // ma < mb: 64 quotient bits and 64 more from the remainder.
    std::uint64_t last = 0;
    const std::uint64_t lower = static_cast<std::uint64_t>(soft_detail::divide128(remainder, 0, mb, last));
    return S::round(negative, exponent - 1, (quotient << 64) | lower | (last != 0 ? 1 : 0));
}

constexpr SoftExtended SoftExtended::fromDouble(double value) {
    const std::uint64_t bits = __builtin_bit_cast(std::uint64_t, value);
    const std::uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    if (exponent == 0x7FF)  // Inf, or the NaN's payload made quiet
        return fromBits(sign | maxExponent, integerBit | (fraction << 11) | (fraction != 0 ? quietBit : 0));
    if (exponent == 0) {
        if (fraction == 0) return fromBits(sign, 0);
        const int shift = std::countl_zero(fraction);
        return fromBits(static_cast<std::uint16_t>(sign | (bias - 1022 - (shift - 11))), fraction << shift);
    }
    return fromBits(static_cast<std::uint16_t>(sign | (exponent - 1023 + bias)), integerBit | (fraction << 11));
}

constexpr SoftExtended SoftExtended::fromLongDouble(long double value) {
    if (value != value) return indefinite();
    const bool negative = value < 0;
    long double a = negative ? -value : value;
    if (a == 0) return SoftExtended();
    if (a > 1.0e300L && a * 0.5L == a) return infinity(negative);
    int exponent = 0;
    while (a >= 18446744073709551616.0L) a /= 18446744073709551616.0L, exponent += 64;
    while (a >= 2) a /= 2, ++exponent;
    while (a < 5.421010862427522170037e-20L) a *= 18446744073709551616.0L, exponent -= 64;
    while (a < 1) a *= 2, --exponent;
    const long double scaled = a * 9223372036854775808.0L;  // 2^63
    const std::uint64_t high = static_cast<std::uint64_t>(scaled);
    const long double rest = scaled - static_cast<long double>(high);  // exact, in [0, 1)
    unsigned __int128 significand = static_cast<unsigned __int128>(high) << 64;
    if (rest > 0.5L) significand |= (static_cast<unsigned __int128>(1) << 63) | 1;
    else if (rest == 0.5L) significand |= static_cast<unsigned __int128>(1) << 63;
    else if (rest > 0) significand |= 1;
    return round(negative, exponent + bias, significand);
}

constexpr SoftExtended::operator double() const {
    const std::uint64_t sign = signBit() ? integerBit : 0;
    const int exponent = biasedExponent() - bias + 1023;
    if (exponent > 0 && exponent < 0x7FE) {  // a normal double, also after rounding up
        std::uint64_t kept = m_ >> 11;
        const std::uint64_t lost = m_ & 0x7FF;
        if (lost > 0x400 || (lost == 0x400 && (kept & 1))) ++kept;  // may carry into the exponent
        return __builtin_bit_cast(double, sign + (static_cast<std::uint64_t>(exponent - 1) << 52) + kept);
    }
    if (biasedExponent() == maxExponent) {
        if (isInf()) return __builtin_bit_cast(double, sign | (std::uint64_t(0x7FF) << 52));
        return __builtin_bit_cast(double, sign | (std::uint64_t(0x7FF) << 52) | (std::uint64_t(1) << 51) |
                                              ((m_ >> 11) & ((std::uint64_t(1) << 52) - 1)));
    }
    if (isZero()) return __builtin_bit_cast(double, sign);
    std::uint64_t m = 0;
    int e = normalize(m) - bias + 1023;  // double's biased exponent
    int drop = 11;
    if (e <= 0) {  // a subnormal double
        drop += 1 - e;
        e = 0;
    }
    if (drop > 64) return __builtin_bit_cast(double, sign);
    std::uint64_t kept = drop == 64 ? 0 : m >> drop;
    const unsigned __int128 lost = static_cast<unsigned __int128>(m) & ((static_cast<unsigned __int128>(1) << drop) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
    if (lost > half || (lost == half && (kept & 1))) ++kept;
    if (e == 0) {
        // kept is the subnormal's fraction; a carry into bit 52 makes the smallest normal.
        return __builtin_bit_cast(double, sign | kept);
    }
    if (kept >> 53) {
        kept >>= 1;
        ++e;
    }
    if (e >= 0x7FF) return __builtin_bit_cast(double, sign | (std::uint64_t(0x7FF) << 52));
    return __builtin_bit_cast(double, sign | (static_cast<std::uint64_t>(e) << 52) |
                                          (kept & ((std::uint64_t(1) << 52) - 1)));
}

constexpr std::int64_t SoftExtended::truncateSigned(int bits) const {
    const std::int64_t smallest = bits == 64 ? INT64_MIN : -(std::int64_t(1) << (bits - 1));
    if (isNaN() || isInf()) return smallest;
    if (isZero()) return 0;
    const int exponent = biasedExponent() - bias;  // value = m * 2^(exponent - 63)
    if (exponent < 0) return 0;
    if (exponent >= bits) return smallest;
    const std::uint64_t magnitude = m_ >> (63 - exponent);
    if (signBit()) {
        if (magnitude > (std::uint64_t(1) << (bits - 1))) return smallest;
        return static_cast<std::int64_t>(std::uint64_t(0) - magnitude);
    }
    if (magnitude >= (std::uint64_t(1) << (bits - 1))) return smallest;
    return static_cast<std::int64_t>(magnitude);
}

SoftExtended softSqrt(SoftExtended v);
SoftExtended softLdexp(SoftExtended v, int exponent);
SoftExtended softFrexp(SoftExtended v, int* exponent);
SoftExtended softTrunc(SoftExtended v);
SoftExtended softFloor(SoftExtended v);
SoftExtended softSin(SoftExtended v);
SoftExtended softCos(SoftExtended v);
SoftExtended softExp(SoftExtended v);
SoftExtended softLog(SoftExtended v);

namespace soft_detail {
// The two evaluations behind softSin, softCos, softExp and softLog, for the tests: the
// fast one (false when its error bound leaves the rounding open) and the careful one,
// which decides every rounding. roundDecided is the fast paths' last step: the rounding
// of a value known to lie within err of hi + lo, when all of them round alike.
bool roundDecided(double hi, double lo, double err, SoftExtended& result);
bool quickSin(SoftExtended v, SoftExtended& result);
bool quickCos(SoftExtended v, SoftExtended& result);
SoftExtended carefulSin(SoftExtended v);
SoftExtended carefulCos(SoftExtended v);
bool quickExp(SoftExtended v, SoftExtended& result);
bool quickLog(SoftExtended v, SoftExtended& result);
SoftExtended carefulExp(SoftExtended v);
SoftExtended carefulLog(SoftExtended v);
// The double-double evaluations of the fast ones alone, without their first try in
// doubles, which leaves them only the rare undecided arguments.
bool doubleDoubleSin(SoftExtended v, SoftExtended& result);
bool doubleDoubleCos(SoftExtended v, SoftExtended& result);
bool doubleDoubleExp(SoftExtended v, SoftExtended& result);
bool doubleDoubleLog(SoftExtended v, SoftExtended& result);

// The first, quickest try of sin (cosine false) and cos in every build, in double
// arithmetic, for a = hi + lo with 2^-40 <= a < 8, hi and lo doubles, |lo| below a unit
// of hi: the value first + second (second at most half a unit of first), within err of
// the function at a. The exact products it needs come from fused multiply-add where the
// processor has it (chosen at run time on x86) and from halves elsewhere; the two ways
// give the same bits.
struct DoubleSum {
    double first, second;
};
DoubleSum sinOrCosInDoubles(double hi, double lo, bool cosine, double& err);
DoubleSum sinOrCosInDoublesFromHalves(double hi, double lo, bool cosine, double& err);
// The same for exp of x = xh + xl (doubles, |xl| below a unit of xh, 2^-64 <= |x| <
// 2^14), the value times 2^-scale, and for ln of 2^k m 2^-63 (m a normalized 64-bit
// significand, not 1 itself). The x87 build keeps its own exp and ln, which are as quick
// on processors with fused multiply-add and quicker on those without.
DoubleSum expInDoubles(double xh, double xl, int& scale, double& err);
DoubleSum expInDoublesFromHalves(double xh, double xl, int& scale, double& err);
DoubleSum logInDoubles(int k, std::uint64_t significand, double& err);
DoubleSum logInDoublesFromHalves(int k, std::uint64_t significand, double& err);
}  // namespace soft_detail

// The exact decimal expansion of v rounded to `decimals` places (ties to even), as
// printf's "%.*Lf" writes an x87 value: a minus sign for every negative value, -0 too.
std::string softFixedDecimal(SoftExtended v, int decimals);

#include "runtime/SoftDecimal.h"  // softParseDecimal
