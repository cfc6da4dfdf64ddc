// sin, cos, exp and ln against MPFR rounding the exact value to 64 bits: the software
// functions and, where Extended is the x87's long double, the x87 ones with their fall
// back, over the maps' arguments, wide ranges and the hard cases (near multiples of
// pi/2, near 1 for ln, near the ends of the exponent range). Every result must be the
// correctly rounded one.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "runtime/Extended.h"
#include "runtime/SoftExtended.h"
#include "soft_extended/X87Bits.h"

#if ORVANE_HAVE_MPFR
#include <mpfr.h>
#endif

namespace {

#if ORVANE_HAVE_MPFR && LDBL_MANT_DIG == 64

using Bits = SoftExtended;  // a bit pattern of the 80-bit format

using x87_bits::sameBits;
using x87_bits::show;
const auto toLongDouble = x87_bits::toX87;
const auto fromLongDouble = x87_bits::fromX87;

enum class Kind { sin, cos, exp, log };
const char* nameOf(Kind k) {
    switch (k) {
        case Kind::sin: return "sin";
        case Kind::cos: return "cos";
        case Kind::exp: return "exp";
        default: return "ln";
    }
}

// MPFR's value rounded to the format: 64 bits, the x87's exponent range and subnormals.
long double oracle(Kind kind, long double v) {
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_set_ld(x, v, MPFR_RNDN);
    int ternary = 0;
    switch (kind) {
        case Kind::sin: ternary = mpfr_sin(x, x, MPFR_RNDN); break;
        case Kind::cos: ternary = mpfr_cos(x, x, MPFR_RNDN); break;
        case Kind::exp: ternary = mpfr_exp(x, x, MPFR_RNDN); break;
        case Kind::log: ternary = mpfr_log(x, x, MPFR_RNDN); break;
    }
    ternary = mpfr_check_range(x, ternary, MPFR_RNDN);
    mpfr_subnormalize(x, ternary, MPFR_RNDN);
    const long double r = mpfr_get_ld(x, MPFR_RNDN);
    mpfr_clear(x);
    return r;
}

Bits soft(Kind kind, Bits v) {
    switch (kind) {
        case Kind::sin: return softSin(v);
        case Kind::cos: return softCos(v);
        case Kind::exp: return softExp(v);
        default: return softLog(v);
    }
}
long double x87(Kind kind, long double v) {
    switch (kind) {
        case Kind::sin: return x87Sin(v);
        case Kind::cos: return x87Cos(v);
        case Kind::exp: return x87Exp(v);
        default: return x87Log(v);
    }
}

class Arguments {
public:
    explicit Arguments(std::uint64_t seed) : random_(seed) {}
    double unit() { return uniform_(random_); }
    // A value of [low, high] with all 64 significand bits random.
    long double between(long double low, long double high) {
        return jitter(low + (high - low) * static_cast<long double>(unit()));
    }
    // A value whose logarithm is uniform in [log low, log high].
    long double logUniform(long double low, long double high) {
        return jitter(low * std::pow(high / low, static_cast<long double>(unit())));
    }
    long double jitter(long double v) {
        const Bits b = fromLongDouble(v);
        if (b.biasedExponent() == 0) return v;
        return toLongDouble(SoftExtended::fromBits(b.signExponent(), b.significand() ^ (random_() & 0x7FF)));
    }
    // v moved by up to `units` steps of its last place either way.
    long double nudge(long double v, int units) {
        const int steps = static_cast<int>(random_() % (2 * units + 1)) - units;
        for (int i = 0; i < std::abs(steps); ++i) v = std::nextafter(v, steps > 0 ? HUGE_VALL : -HUGE_VALL);
        return v;
    }
    std::uint64_t bits() { return random_(); }

private:
    std::mt19937_64 random_;
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
};

struct Range {
    Kind kind;
    const char* name;
    int count;
    std::function<long double(Arguments&)> argument;
};

constexpr long double twoPi = 6.28318530717958647692528676655900577L;
constexpr long double halfPi = 1.57079632679489661923132169163975144L;

TEST(CorrectRounding, SinCosExpAndLnAreTheValuesMpfrRounds) {
    mpfr_set_emin(-16444);  // the smallest subnormal, 2^-16445, is 0.5 * 2^-16444
    mpfr_set_emax(16384);
    // The maps' arguments: sin(2 pi x) and cos(2 pi x) of a double x (Sin), exp of b ln|a|
    // and of the Z-th's exponent (at most 5, cut below -20), ln of the values and slopes.
    const auto ofDouble = [](Arguments& a) { return static_cast<long double>(a.unit() * 2.0 - 1.0); };
    const auto nearQuarterTurn = [](Arguments& a) {
        const long double k = static_cast<long double>(1 + a.bits() % (std::uint64_t(1) << 22));
        return a.nudge(k * halfPi, 6);
    };
    // Below 8 the x87 path splits the argument over a table without taking off pi/2, so
    // results near the zeros of the first few quarter turns come from a cancellation.
    const auto nearFirstQuarterTurns = [](Arguments& a) {
        const long double k = static_cast<long double>(1 + a.bits() % 5);
        if (a.unit() < 0.5) return a.nudge(k * halfPi, 20);
        return k * halfPi + (a.unit() < 0.5 ? -1 : 1) * a.logUniform(0x1p-60L, 0x1p-6L);
    };
    const Range ranges[] = {
        {Kind::sin, "2 pi x, x a double in [-1, 1]", 100000, [&](Arguments& a) { return twoPi * ofDouble(a); }},
        {Kind::sin, "|v| <= 10^6", 50000, [](Arguments& a) { return a.between(-1e6L, 1e6L); }},
        {Kind::sin, "near k pi/2, k < 2^22", 50000, nearQuarterTurn},
        {Kind::sin, "near k pi/2, k <= 5", 20000, nearFirstQuarterTurns},
        {Kind::sin, "|v| in [2^-70, 2^-20] and [10^6, 10^4000]", 20000,
         [](Arguments& a) { return a.unit() < 0.5 ? a.logUniform(0x1p-70L, 0x1p-20L) : -a.logUniform(1e6L, 1e4000L); }},
        {Kind::cos, "2 pi x, x a double in [-1, 1]", 100000, [&](Arguments& a) { return twoPi * ofDouble(a); }},
        {Kind::cos, "|v| <= 10^6", 50000, [](Arguments& a) { return a.between(-1e6L, 1e6L); }},
        {Kind::cos, "near k pi/2, k < 2^22", 50000, nearQuarterTurn},
        {Kind::cos, "near k pi/2, k <= 5", 20000, nearFirstQuarterTurns},
        {Kind::exp, "-40 ... 5", 100000, [](Arguments& a) { return a.between(-40.0L, 5.0L); }},
        {Kind::exp, "-11000 ... 11000", 50000, [](Arguments& a) { return a.between(-11000.0L, 11000.0L); }},
        {Kind::exp, "|v| in [2^-80, 2^-10], and the ends: subnormal results, overflow", 20000,
         [](Arguments& a) {
             const double u = a.unit();
             if (u < 0.5) return (u < 0.25 ? -1 : 1) * a.logUniform(0x1p-80L, 0x1p-10L);
             return u < 0.75 ? a.between(-11400.0L, -11000.0L) : a.between(11000.0L, 11357.0L);
         }},
        {Kind::log, "0 ... 10", 100000, [](Arguments& a) { return a.between(0.0L, 10.0L); }},
        {Kind::log, "near 1: 1 +- 2^-7", 50000, [](Arguments& a) { return a.between(1.0L - 0x1p-7L, 1.0L + 0x1p-7L); }},
        {Kind::log, "1 +- up to 2000 units", 20000, [](Arguments& a) { return a.nudge(1.0L, 2000); }},
        {Kind::log, "10^-30 ... 10^30", 50000, [](Arguments& a) { return a.logUniform(1e-30L, 1e30L); }},
        {Kind::log, "every exponent, subnormals too", 20000,
         [](Arguments& a) {
             const std::uint16_t e = static_cast<std::uint16_t>(a.bits() % 0x7FFF);
             std::uint64_t m = a.bits();
             m = e ? m | SoftExtended::integerBit : m & ~SoftExtended::integerBit;
             return toLongDouble(SoftExtended::fromBits(e, m));
         }},
    };
    Arguments arguments(2112);
    long total = 0, misses = 0;
    for (const Range& range : ranges) {
        long rangeMisses = 0;
        for (int i = 0; i < range.count; ++i) {
            const long double v = range.argument(arguments);
            const Bits want = fromLongDouble(oracle(range.kind, v));
            const Bits fromSoft = soft(range.kind, fromLongDouble(v));
            const Bits fromX87 = fromLongDouble(x87(range.kind, v));
            const struct {
                const char* which;
                Bits got;
            } results[] = {{"software", fromSoft}, {"x87", fromX87}};
            for (const auto& result : results) {
                if (sameBits(result.got, want)) continue;
                if (++rangeMisses <= 5)
                    ADD_FAILURE() << result.which << " " << nameOf(range.kind) << "(" << show(fromLongDouble(v))
                                  << ") over " << range.name << ": " << show(result.got) << ", correctly rounded "
                                  << show(want);
            }
        }
        std::printf("  %s over %s: %d arguments, %ld results not correctly rounded\n", nameOf(range.kind), range.name,
                    range.count, rangeMisses);
        total += range.count;
        misses += rangeMisses;
    }
    std::printf("  %ld arguments, each through both functions: %ld misses\n", total, misses);
    EXPECT_EQ(misses, 0);
}

// ln(1 + r) for r within 2^-32 of 0, where r - r^2/2 + r^3/3 can lie closer to a halfway
// point than double-double arithmetic tells apart: the nearest arguments, ones that
// earlier double-double evaluations rounded the wrong way (all below 1), and the
// arguments either side of 1 +- 2^-32, where the fixed-point evaluation ends.
TEST(CorrectRounding, LnNearOneIsTheValueMpfrRounds) {
    // 1 + k units of the last place: 2^-63 above 1, 2^-64 below.
    const auto nearOne = [](std::int64_t k) {
        if (k >= 0) return SoftExtended::fromBits(SoftExtended::bias, SoftExtended::integerBit + static_cast<std::uint64_t>(k));
        return SoftExtended::fromBits(SoftExtended::bias - 1, std::uint64_t(0) - static_cast<std::uint64_t>(-k));
    };
    const std::int64_t units[] = {
        -1, 1, -2, 2, -3, 3, -4, 7, -1000, 1000, -(1 << 20), 1 << 20,
        -12, -40, -56, -144, -176, -208, -240, -544, -992, -2112, -2368, -2496,
        (std::int64_t(1) << 31) - 1, std::int64_t(1) << 31, -(std::int64_t(1) << 32) + 1, -(std::int64_t(1) << 32)};
    for (const std::int64_t k : units) {
        const Bits x = nearOne(k);
        const Bits want = fromLongDouble(oracle(Kind::log, toLongDouble(x)));
        const Bits fromSoft = softLog(x), fromX87 = fromLongDouble(x87Log(toLongDouble(x)));
        EXPECT_TRUE(sameBits(fromSoft, want)) << "software ln(1 " << (k < 0 ? "- " : "+ ") << std::abs(k)
                                              << " units) = " << show(fromSoft) << ", correctly rounded " << show(want);
        EXPECT_TRUE(sameBits(fromX87, want)) << "x87 ln(1 " << (k < 0 ? "- " : "+ ") << std::abs(k)
                                             << " units) = " << show(fromX87) << ", correctly rounded " << show(want);
    }
}

// The operands the x87 functions hand to the software ones (NaNs, infinities, zeros,
// negative and subnormal logarithms, far arguments) give the software's bits, as do a
// few exact results.
TEST(CorrectRounding, X87FunctionsGiveTheSoftwareBitsForSpecialOperands) {
    const long double operands[] = {
        0.0L, -0.0L, 1.0L, -1.0L, HUGE_VALL, -HUGE_VALL, std::nanl(""), -std::nanl("5"), LDBL_MIN, LDBL_TRUE_MIN,
        -LDBL_TRUE_MIN, LDBL_MAX, -LDBL_MAX, 0x1p-40L, 0x1p-41L, 11000.0L, -11000.0L, 11356.5L, -11355.5L,
        -11400.0L, 0x1p21L, -0x1p21L, 1.0L - 0x1p-64L, 1.0L + 0x1p-63L, 0.7853981633974483096L, 1e4000L};
    for (const long double v : operands) {
        for (const Kind kind : {Kind::sin, Kind::cos, Kind::exp, Kind::log}) {
            const Bits a = fromLongDouble(x87(kind, v)), b = soft(kind, fromLongDouble(v));
            EXPECT_TRUE(sameBits(a, b)) << nameOf(kind) << "(" << show(fromLongDouble(v)) << "): x87 " << show(a)
                                        << ", software " << show(b);
        }
    }
    EXPECT_TRUE(sameBits(fromLongDouble(x87Exp(0.0L)), fromLongDouble(1.0L)));
    EXPECT_TRUE(sameBits(fromLongDouble(x87Log(1.0L)), fromLongDouble(0.0L)));
    EXPECT_TRUE(sameBits(fromLongDouble(x87Sin(-0.0L)), fromLongDouble(-0.0L)));
    EXPECT_TRUE(sameBits(fromLongDouble(x87Cos(0.0L)), fromLongDouble(1.0L)));
}

#else

TEST(CorrectRounding, SinCosExpAndLnAreTheValuesMpfrRounds) {
    GTEST_SKIP() << "MPFR (libmpfr-dev) was not found when the tests were configured, or long double is not the x87's";
}

#endif

}  // namespace
