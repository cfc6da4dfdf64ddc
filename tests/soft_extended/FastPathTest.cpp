// The fast evaluations in front of the software sin, cos, exp and ln against the
// careful ones they hand the undecided roundings to: wherever the fast one decides it
// must give the careful one's bits, over the maps' arguments and the hard places
// (results near zero, near powers of two, table boundaries, the ends of the fast
// range), and it must decide nearly all of the maps' arguments. The last step, the
// rounding of a double-double known within a bound, is checked on ties and near ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "runtime/SoftExtended.h"
#include "soft_extended/X87Bits.h"

namespace {

using S = SoftExtended;

using x87_bits::sameBits;
using x87_bits::show;

struct Function {
    const char* name;
    bool (*quick)(S, S&);
    bool (*doubleDouble)(S, S&);  // the fast path's second stage alone
    S (*careful)(S);
    S (*public_)(S);
};

class Arguments {
public:
    explicit Arguments(std::uint64_t seed) : random_(seed) {}
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }
    std::uint64_t bits() { return random_(); }
    // A value with exponent e (|v| in [2^e, 2^(e+1))) and a random significand.
    S withExponent(int e, bool negative) {
        return S::fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (S::bias + e)), random_() | S::integerBit);
    }
    // c + d for a random d with |d| log-uniform in [2^low, 2^high], either sign.
    S near(S c, int low, int high) {
        const int e = low + static_cast<int>(random_() % static_cast<std::uint64_t>(high - low + 1));
        return c + withExponent(e, random_() & 1);
    }
    // c moved by up to `units` steps of its last place either way (same binade).
    S nudge(S c, int units) {
        const std::int64_t k = static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(2 * units + 1)) - units;
        return S::fromBits(c.signExponent(), c.significand() + static_cast<std::uint64_t>(k));
    }

private:
    std::mt19937_64 random_;
};

struct Range {
    const char* name;
    int count;
    double leastDecided;  // the share of arguments the fast path must decide
    std::function<S(Arguments&)> argument;
};

// Runs every range through the function: decided results, of the whole fast path and of
// its double-double stage alone, must be the careful ones.
void check(const Function& f, const Range* ranges, std::size_t rangeCount) {
    Arguments arguments(0x5EED);
    for (std::size_t r = 0; r < rangeCount; ++r) {
        const Range& range = ranges[r];
        int decided[2] = {0, 0}, wrong = 0;
        for (int i = 0; i < range.count; ++i) {
            const S x = range.argument(arguments);
            const S want = f.careful(x);
            for (int stage = 0; stage < 2; ++stage) {
                S got;
                if (!(stage == 0 ? f.quick : f.doubleDouble)(x, got)) continue;
                ++decided[stage];
                if (!sameBits(got, want) && ++wrong <= 5)
                    ADD_FAILURE() << f.name << "(" << show(x) << ") over " << range.name
                                  << (stage == 0 ? ": fast " : ": double-double ") << show(got) << ", careful "
                                  << show(want);
            }
            const S through = f.public_(x);
            if (!sameBits(through, want) && ++wrong <= 5)
                ADD_FAILURE() << f.name << "(" << show(x) << ") over " << range.name << ": " << show(through)
                              << ", careful " << show(want);
        }
        std::printf("  %s over %s: %d of %d decided by the fast path, %d by its double-double stage\n", f.name,
                    range.name, decided[0], range.count, decided[1]);
        EXPECT_EQ(wrong, 0) << f.name << " over " << range.name;
        EXPECT_GE(decided[0], range.leastDecided * range.count) << f.name << " over " << range.name;
        EXPECT_GE(decided[1], range.leastDecided * range.count) << f.name << " (double-double) over " << range.name;
    }
}

constexpr S pi = S::fromBits(S::bias + 1, 0xC90FDAA22168C235ULL);  // pi rounded to the format
constexpr S halfPi = S::fromBits(S::bias, 0xC90FDAA22168C235ULL);
constexpr S twoPi = S::fromBits(S::bias + 2, 0xC90FDAA22168C235ULL);
constexpr S sixthPi = S::fromBits(S::bias - 1, 0x860A91C16B9B2C23ULL);  // pi/6
constexpr S thirdPi = S::fromBits(S::bias, 0x860A91C16B9B2C23ULL);      // pi/3

// a*sin(2 pi x) and cos of it for x a double of [-1, 1], as the Sin map computes them.
S mapArgument(Arguments& a) { return twoPi * S(a.unit() * 2.0 - 1.0); }

TEST(SoftExtendedFastPath, SinAndCosGiveTheCarefulBits) {
    const S eight = S(8.0);
    const Range sinRanges[] = {
        {"2 pi x, x a double in [-1, 1]", 60000, 0.999, mapArgument},
        {"every significand, |v| in [2^-40, 8)", 60000, 0.999,
         [](Arguments& a) { return a.withExponent(-40 + static_cast<int>(a.bits() % 43), a.bits() & 1); }},
        // Results near zero: the bound (about 2^-88 there) decides them for |d| above
        // about 2^-23, a third of these.
        {"k pi + d, k = 1, 2, |d| in [2^-62, 2^-4]", 30000, 0.3,
         [](Arguments& a) { return a.near(a.bits() & 1 ? pi : twoPi, -62, -4); }},
        {"k pi and pi/2 + up to 1000 units", 10000, 0.0,
         [](Arguments& a) { return a.nudge(a.bits() % 3 == 0 ? pi : a.bits() % 2 ? twoPi : halfPi, 1000); }},
        {"results near 1/2 and 1: pi/6, 5 pi/6, pi/2 + d, |d| in [2^-64, 2^-20]", 20000, 0.9,
         [](Arguments& a) {
             const int which = static_cast<int>(a.bits() % 3);
             return a.near(which == 0 ? sixthPi : which == 1 ? pi - sixthPi : halfPi, -64, -20);
         }},
        {"results near 2^-k: 2^-k (1 + d), |d| < 2^-2k", 20000, 0.99,
         [](Arguments& a) {
             const int k = 1 + static_cast<int>(a.bits() % 39);
             const S p = S::fromBits(static_cast<std::uint16_t>(S::bias - k), S::integerBit);
             return a.near(p, -k - 66, std::max(-3 * k, -k - 64));
         }},
        {"table boundaries (j + 1/2)/64 +- 2^-20", 20000, 0.999,
         [](Arguments& a) {
             const S c = S((static_cast<double>(a.bits() % 512) + 0.5) / 64.0);
             return a.near(c, -70, -20);
         }},
        {"the ends: 2^-40, 8 less up to 2^-20", 4000, 0.99,
         [eight](Arguments& a) {
             return a.bits() & 1 ? a.nudge(S::fromBits(S::bias - 40, S::integerBit + 1000), 1000) : eight - a.withExponent(-20 - static_cast<int>(a.bits() % 40), false);
         }},
    };
    check({"sin", soft_detail::quickSin, soft_detail::doubleDoubleSin, soft_detail::carefulSin, softSin}, sinRanges, std::size(sinRanges));

    const Range cosRanges[] = {
        {"2 pi x, x a double in [-1, 1]", 60000, 0.999, mapArgument},
        {"every significand, |v| in [2^-40, 8)", 60000, 0.999,
         [](Arguments& a) { return a.withExponent(-40 + static_cast<int>(a.bits() % 43), a.bits() & 1); }},
        {"(k + 1/2) pi + d, k = 0, 1, 2, |d| in [2^-62, 2^-4]", 30000, 0.3,
         [](Arguments& a) {
             const int k = static_cast<int>(a.bits() % 3);
             return a.near(k == 0 ? halfPi : k == 1 ? pi + halfPi : twoPi + halfPi, -62, -4);
         }},
        {"results near 1/2 and 1: pi/3, 2 pi + d, small v", 20000, 0.5,
         [](Arguments& a) {
             const int which = static_cast<int>(a.bits() % 3);
             if (which == 2) return a.withExponent(-40 + static_cast<int>(a.bits() % 34), a.bits() & 1);
             return a.near(which == 0 ? thirdPi : twoPi, -64, -20);
         }},
        {"table boundaries (j + 1/2)/64 +- 2^-20", 20000, 0.999,
         [](Arguments& a) {
             const S c = S((static_cast<double>(a.bits() % 512) + 0.5) / 64.0);
             return a.near(c, -70, -20);
         }},
    };
    check({"cos", soft_detail::quickCos, soft_detail::doubleDoubleCos, soft_detail::carefulCos, softCos}, cosRanges, std::size(cosRanges));
}

TEST(SoftExtendedFastPath, ExpAndLnGiveTheCarefulBits) {
    constexpr S ln2 = S::fromBits(S::bias - 1, 0xB17217F7D1CF79ACULL);
    const Range expRanges[] = {
        {"-40 ... 40", 60000, 0.999, [](Arguments& a) { return S(a.unit() * 80.0 - 40.0) + a.withExponent(-60, a.bits() & 1); }},
        {"every significand, |v| in [2^-64, 11000)", 60000, 0.999,
         [](Arguments& a) {
             const S v = a.withExponent(-64 + static_cast<int>(a.bits() % 78), a.bits() & 1);
             return softFloor(v * S(1.0 / 11000)) == S(0) || softFloor(v * S(-1.0 / 11000)) == S(0) ? v : S(0.5);
         }},
        {"results near 2^k: k ln 2 + d, |k| < 16000, |d| in [2^-70, 2^-20]", 30000, 0.9,
         [ln2](Arguments& a) {
             const S k = S(static_cast<int>(a.bits() % 32000) - 16000);
             return a.near(k * ln2, -70, -20);
         }},
        {"results near 1: |v| in [2^-64, 2^-30]", 20000, 0.99,
         [](Arguments& a) { return a.withExponent(-64 + static_cast<int>(a.bits() % 35), a.bits() & 1); }},
        {"the ends: 11350 ... 11360, -11360 ... -11340", 4000, 0.0,
         [](Arguments& a) { return a.bits() & 1 ? S(11350.0 + 10 * a.unit()) : S(-11340.0 - 20 * a.unit()); }},
    };
    check({"exp", soft_detail::quickExp, soft_detail::doubleDoubleExp, soft_detail::carefulExp, softExp}, expRanges, std::size(expRanges));

    // 1 + k units of the last place: 2^-63 above 1, 2^-64 below.
    const auto nearOne = [](std::int64_t k) {
        if (k >= 0) return S::fromBits(S::bias, S::integerBit + static_cast<std::uint64_t>(k));
        return S::fromBits(S::bias - 1, std::uint64_t(0) - static_cast<std::uint64_t>(-k));
    };
    const Range logRanges[] = {
        {"0 ... 10", 60000, 0.999, [](Arguments& a) { return S(a.unit() * 10.0) + a.withExponent(-60, false); }},
        {"every exponent and significand", 60000, 0.999,
         [](Arguments& a) { return a.withExponent(static_cast<int>(a.bits() % 32765) - 16382, false); }},
        {"1 +- 2^-7", 30000, 0.999, [](Arguments& a) { return a.near(S(1), -30, -7); }},
        {"1 + d, |d| in [2^-63, 2^-12], either side of 2^-12", 30000, 0.99,
         [nearOne](Arguments& a) {
             const int which = static_cast<int>(a.bits() % 3);
             if (which == 0) return a.near(S(1), -63, -12);
             if (which == 1) return a.nudge(S(1.0 + 0x1p-12), 1 << 20);
             return a.nudge(S(1.0 - 0x1p-12), 1 << 20);
         }},
        {"1 + up to 2000 units", 8000, 0.0,
         [nearOne](Arguments& a) { return nearOne(static_cast<std::int64_t>(a.bits() % 4001) - 2000); }},
        {"2^k (1 + d), |d| in [2^-64, 2^-20]: results near k ln 2", 20000, 0.99,
         [](Arguments& a) {
             const int k = static_cast<int>(a.bits() % 200) - 100;
             return a.near(S::fromBits(static_cast<std::uint16_t>(S::bias + k), S::integerBit), k - 64, k - 20);
         }},
    };
    check({"ln", soft_detail::quickLog, soft_detail::doubleDoubleLog, soft_detail::carefulLog, softLog}, logRanges, std::size(logRanges));
}

// The first tries of sin, cos, exp and ln, in double arithmetic, take their exact products
// from fused multiply-add where the processor has it and from halves elsewhere: both must
// give the same value and bound, so that no result depends on the processor.
TEST(SoftExtendedFastPath, FirstTriesInDoublesAreTheSameWithAndWithoutFusedMultiplyAdd) {
    struct Outcome {
        soft_detail::DoubleSum value;
        double err;
        int scale;
        bool operator==(const Outcome& o) const {
            return value.first == o.value.first && value.second == o.value.second && err == o.err && scale == o.scale;
        }
    };
    Arguments arguments(91);
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 5; ++i) {
        // hi + lo with |lo| below a unit of hi, |hi| in [2^-40, 8) and, for exp, up to 2^13.
        const int exponent = -40 + static_cast<int>(arguments.bits() % 53);
        const double hi = std::ldexp(0.5 + 0.5 * arguments.unit(), exponent);
        const double lo = std::ldexp(arguments.unit() - 0.5, std::ilogb(hi) - 53);
        const std::uint64_t significand = arguments.bits() | S::integerBit;
        const int k = static_cast<int>(arguments.bits() % 64) - 32;
        Outcome fused[4] = {}, halves[4] = {};
        for (int cosine = 0; cosine < 2 && hi + lo < 8.0; ++cosine) {
            fused[cosine].value = soft_detail::sinOrCosInDoubles(hi, lo, cosine, fused[cosine].err);
            halves[cosine].value = soft_detail::sinOrCosInDoublesFromHalves(hi, lo, cosine, halves[cosine].err);
        }
        fused[2].value = soft_detail::expInDoubles(hi, lo, fused[2].scale, fused[2].err);
        halves[2].value = soft_detail::expInDoublesFromHalves(hi, lo, halves[2].scale, halves[2].err);
        fused[3].value = soft_detail::logInDoubles(k, significand, fused[3].err);
        halves[3].value = soft_detail::logInDoublesFromHalves(k, significand, halves[3].err);
        const char* names[] = {"sin", "cos", "exp", "ln"};
        for (int f = hi + lo < 8.0 ? 0 : 2; f < 4; ++f) {
            if (fused[f] == halves[f]) continue;
            ++failures;
            ADD_FAILURE() << names[f] << " of " << hi << " + " << lo << " (ln: 2^" << k << " " << significand
                          << "): " << fused[f].value.first << " + " << fused[f].value.second << " against "
                          << halves[f].value.first << " + " << halves[f].value.second;
        }
    }
}

// The rounding of hi + lo known within err: decided only when both ends of the interval
// round alike, to the value given; ties and intervals holding a halfway point are open.
TEST(SoftExtendedFastPath, DoubleDoubleRoundsOnlyWhenTheBoundDecides) {
    constexpr std::uint64_t top = S::integerBit;
    const struct {
        double hi, lo, err;
        bool decided;
        std::uint16_t signExponent;
        std::uint64_t significand;
    } cases[] = {
        // 1 + 2^-64 is halfway between 1 and 1 + 2^-63.
        {1.0, 0x1p-64, 0x1p-120, false, 0, 0},
        {1.0, 0x1p-64 - 0x1p-100, 0x1p-102, true, S::bias, top},
        {1.0, 0x1p-64 + 0x1p-100, 0x1p-102, true, S::bias, top + 1},
        {1.0, 0x1p-64 - 0x1p-100, 0x1p-99, false, 0, 0},
        {-1.0, -(0x1p-64 + 0x1p-100), 0x1p-102, true, 0x8000 | S::bias, top + 1},
        // 1.5 + 3 2^-64 is halfway: ties are never decided, even or odd.
        {1.5, 3 * 0x1p-64, 0x1p-110, false, 0, 0},
        {1.5, 5 * 0x1p-64 + 0x1p-90, 0x1p-100, true, S::bias, top + (top >> 1) + 3},
        // Under a power of two the units are half as large: 1 - 2^-65 is halfway between
        // 1 - 2^-64 and 1.
        {1.0, -0x1p-65, 0x1p-110, false, 0, 0},
        {1.0, -0x1p-66, 0x1p-100, true, S::bias, top},
        {1.0, -3 * 0x1p-66, 0x1p-100, true, S::bias - 1, ~std::uint64_t(0)},
        {1.0, -0x1p-60, 0x1p-100, true, S::bias - 1, ~std::uint64_t(0) - 15},
        {0.5, 0, 0x1p-67, true, S::bias - 1, top},
        {0.5, 0, 0x1p-66, false, 0, 0},  // 0.5 - 2^-66 is halfway under 0.5
        {1.0, 0x1p-66, 0x1p-66, true, S::bias, top},
        // Carries through the head's low bits: hi's last place is 2^11 units.
        {1.0 + 0x1p-52, -0x1p-53 - 0x1p-80, 0x1p-100, true, S::bias, top + (1 << 10)},
        {0x1.fffffffffffffp-1, 0x1p-54 - 0x1p-66, 0x1p-100, true, S::bias - 1, ~std::uint64_t(0) - (1 << 10) + 1},
        // A bound too wide for the value, and no value.
        {1.0, 0, 0x1p-10, false, 0, 0},
        {0.0, 0, 0x1p-100, false, 0, 0},
    };
    for (const auto& c : cases) {
        S got;
        const bool decided = soft_detail::roundDecided(c.hi, c.lo, c.err, got);
        EXPECT_EQ(decided, c.decided) << c.hi << " + " << c.lo << " within " << c.err;
        if (decided && c.decided) {
            EXPECT_TRUE(sameBits(got, S::fromBits(c.signExponent, c.significand)))
                << c.hi << " + " << c.lo << ": " << show(got);
        }
    }
}

}  // namespace
