// SoftExtended against the x87 itself: every exact operation over millions of random
// operands must give the x87's bits; the transcendental functions are measured.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/SoftExtended.h"
#include "soft_extended/X87Bits.h"

#if LDBL_MANT_DIG == 64

namespace {

using x87_bits::fromX87;
using x87_bits::sameBits;
using x87_bits::show;
using x87_bits::toX87;

// Random values of the format in the encodings the x87 produces: a mixture of every
// bit pattern, values near the ends of the range, subnormals, values of everyday
// size, and neighbours of a second operand so that sums cancel.
class Operands {
public:
    // The generator is seeded by each test with its own constant, so every run draws the same
    // operands and a failure can be reproduced.
    explicit Operands(std::uint64_t seed) : random_(seed) {}
    SoftExtended next() {
        // Kinds 0 to 2 (3 in 16) take any exponent, 3 to 5 take one each, and 6 to 15 (10 in 16)
        // land in the everyday range, since 6 falls through to the default.
        const unsigned kind = random_() % 16;
        std::uint64_t m = random_();
        int e;
        switch (kind) {
        // The remainder runs over 0 to 0x7FFF inclusive, so this case also reaches exponent 0
        // (subnormals) and 0x7FFF (infinities and NaNs).
        case 0: case 1: case 2: e = static_cast<int>(random_() % 0x8000); break;   // anything
        // Exponents from 0x7FFF minus 69 up to 0x7FFF, so large finite values whose products and
        // sums overflow, and the special exponent once in 70.
        case 3: e = 0x7FFF - static_cast<int>(random_() % 70); break;            // near overflow
        case 4: e = static_cast<int>(random_() % 70); break;                     // near and below the smallest normal
        case 5: e = 0; break;                                                    // subnormal or zero
        // Two independent shifts keep only a narrow band of bits. For example, right by 60 then
        // left by 10 leaves 4 random bits at positions 10 to 13. The exponent is then picked as in
        // the default case.
        case 6: m = (m >> (random_() % 64)) << (random_() % 64); [[fallthrough]];  // few significant bits
        // The exponent lies within 40 below and 39 above the bias, so with the integer bit set the
        // magnitudes run from about 2^-40 to just under 2^40.
        default: e = SoftExtended::bias - 40 + static_cast<int>(random_() % 80); break;  // everyday sizes
        }
        // Only kind 7, one time in four: the mask has 64 minus k low ones, so k = 60 sets the low
        // 4 bits. This provokes carries in rounding.
        if (kind == 7 && random_() % 4 == 0) m |= ~std::uint64_t(0) >> (random_() % 64);  // long runs of ones
        // Exponent 0x7FFF takes only the two encodings the x87 produces. With the integer bit
        // alone it is an infinity (one time in three); otherwise the integer and quiet bits are
        // set over a random payload, so no signalling NaN arises.
        if (e == 0x7FFF) {
            const unsigned special = random_() % 3;
            m = special == 0 ? SoftExtended::integerBit : m | SoftExtended::integerBit | SoftExtended::quietBit;
        } else if (e != 0) {
            // Nonzero exponents need the explicit integer bit, because the operand stream is
            // limited to encodings the x87 produces.
            m |= SoftExtended::integerBit;
        } else {
            // With exponent 0 the integer bit is cleared so the value is a true subnormal, and one
            // time in eight it becomes a signed zero.
            m &= ~SoftExtended::integerBit;
            if (random_() % 8 == 0) m = 0;
        }
        // The sign sits in bit 15 of the sign and exponent word, above the 15 exponent bits.
        const std::uint16_t sign = (random_() & 1) ? 0x8000 : 0;
        return SoftExtended::fromBits(static_cast<std::uint16_t>(sign | e), m);
    }
    // A second operand: often close to the first one, for cancellation and ties.
    SoftExtended partner(SoftExtended a) {
        // Three times in four the partner is independent; otherwise it shares a nearby exponent
        // (within 2) and the high significand bits, and its sign is random, so sums and
        // differences cancel many leading bits.
        if (random_() % 4 != 0) return next();
        const int de = static_cast<int>(random_() % 5) - 2;
        int e = a.biasedExponent() + de;
        // Exponents that would leave the normal range fall back to an independent operand, so a
        // near partner is always a normal finite value.
        if (e <= 0 || e >= 0x7FFF) return next();
        // Shifting the random mask right by k flips only bits below 64 minus k. A shift of 40
        // touches at most the low 24 bits, so the high 40 agree with the first operand.
        std::uint64_t m = a.significand() ^ (random_() >> (random_() % 64));
        m |= SoftExtended::integerBit;
        return SoftExtended::fromBits(static_cast<std::uint16_t>((random_() & 0x8000) | e), m);
    }
    // Raw draws come from the same generator, so calling this advances the operand sequence too.
    std::uint64_t bits() { return random_(); }

private:
    std::mt19937_64 random_;
};

// Millions in the optimised build; fewer where the build is unoptimised and instrumented.
#ifdef NDEBUG
constexpr int operandCount = 2000000;
#else
constexpr int operandCount = 200000;
#endif

template <class Soft, class Hard>
void checkBinary(const char* name, Soft soft, Hard hard) {
    // The seed depends on the name's first character only, so each of the four operators gets its
    // own repeatable stream.
    Operands operands(0x5EED0000 + name[0]);
    int failures = 0;
    // The loop stops after 10 failures to keep the output readable.
    for (int i = 0; i < operandCount && failures < 10; ++i) {
        const SoftExtended a = operands.next();
        const SoftExtended b = operands.partner(a);
        const SoftExtended expected = fromX87(hard(toX87(a), toX87(b)));
        const SoftExtended got = soft(a, b);
        // The bits are compared, not the values, so signs of zero and NaN payloads must match as
        // well.
        if (!sameBits(expected, got)) {
            ++failures;
            ADD_FAILURE() << show(a) << " " << name << " " << show(b) << ": x87 " << show(expected) << ", soft "
                          << show(got);
        }
    }
}

// These are separate non-inlined calls on long double, which is the x87 format under the
// LDBL_MANT_DIG guard, so the hardware performs each operation on values known only at run time.
__attribute__((noinline)) long double hardAdd(long double a, long double b) { return a + b; }
__attribute__((noinline)) long double hardSub(long double a, long double b) { return a - b; }
__attribute__((noinline)) long double hardMul(long double a, long double b) { return a * b; }
__attribute__((noinline)) long double hardDiv(long double a, long double b) { return a / b; }

TEST(SoftExtended, ArithmeticGivesTheX87Bits) {
    checkBinary("+", [](SoftExtended a, SoftExtended b) { return a + b; }, hardAdd);
    checkBinary("-", [](SoftExtended a, SoftExtended b) { return a - b; }, hardSub);
    checkBinary("*", [](SoftExtended a, SoftExtended b) { return a * b; }, hardMul);
    checkBinary("/", [](SoftExtended a, SoftExtended b) { return a / b; }, hardDiv);
}

// The 128-bit steps on 64-bit halves (the WebAssembly build's products, shifts and
// divisions) against the compiler's own 128-bit arithmetic, which this processor has.
TEST(SoftExtended, WideStepsOnHalvesMatchTheCompilersOwn) {
    using U = unsigned __int128;
    // Fixed values sit at the edges of the 32-bit halves and of the top bit, where carries between
    // halves happen.
    const std::uint64_t ones = ~std::uint64_t(0);
    std::vector<std::uint64_t> values = {0, 1, 2, 0xFFFFFFFFu, 0x100000000u, ones, ones - 1, SoftExtended::integerBit,
                                         SoftExtended::integerBit | 1, 0x8000000080000000u, 0xFFFFFFFF00000000u};
    std::mt19937_64 random(21);
    // Each random value has a random number of leading zeros, so small and large magnitudes both
    // occur.
    for (int i = 0; i < 2000; ++i) values.push_back(random() >> (random() % 64));
    int failures = 0;
    for (std::size_t i = 0; i < values.size() && failures < 10; ++i) {
        // The second operand comes from index i * 7 + 3 modulo the size, so each value is paired
        // with a different one without a second random stream. For example, i = 0 pairs with index
        // 3.
        const std::uint64_t a = values[i], b = values[(i * 7 + 3) % values.size()];
        const U native = static_cast<U>(a) * b;
        const U wide = (static_cast<U>(a) << 64) | b;
        bool same = soft_detail::productOfHalves(a, b) == native;
        // The digit-wise division against the native one, for a normalized divisor and a
        // dividend whose high word is below it (the division's precondition).
        const std::uint64_t divisor = b | SoftExtended::integerBit;
        // Each high word is below the divisor, so the quotient fits in 64 bits. divisor - 1 gives
        // the largest quotients (near 2^64), while divisor >> 1 and a % divisor give middle and
        // arbitrary ones.
        for (const std::uint64_t high : {a % divisor, divisor - 1, divisor >> 1}) {
            std::uint64_t remainder = 0;
            const std::uint64_t quotient = soft_detail::divideByNormalized(high, a, divisor, remainder);
            const U dividend = (static_cast<U>(high) << 64) | a;
            same = same && quotient == dividend / divisor && remainder == static_cast<std::uint64_t>(dividend % divisor);
        }
        // Shifts run past 128, where every bit is shifted out. The sticky rule ORs a 1 into the
        // lowest bit if any shifted-out bit was set. For example, 5 shifted right by 1 gives 2,
        // and the lost 1 makes it 3.
        for (int shift = 0; shift < 140 && same; ++shift) {
            // Native shifts of 128 or more are undefined, so those cases are computed by hand:
            // every bit is lost and the shifted value is 0.
            const U lost = shift >= 128 ? wide : wide & ((U(1) << shift) - 1);
            const U right = (shift >= 128 ? 0 : wide >> shift) | (lost != 0 ? 1 : 0);
            same = soft_detail::shiftRightSticky(wide, shift) == (shift == 0 ? wide : right) &&
                   (shift >= 128 || soft_detail::shiftLeft(wide, shift) == wide << shift);
        }
        if (!same) {
            ++failures;
            ADD_FAILURE() << std::hex << a << " and " << b;
        }
    }
}

TEST(SoftExtended, ComparisonsSquareRootsAndRoundingFunctionsGiveTheX87Results) {
    Operands operands(11);
    int failures = 0;
    for (int i = 0; i < operandCount && failures < 10; ++i) {
        const SoftExtended a = operands.next();
        const SoftExtended b = operands.partner(a);
        const long double x = toX87(a), y = toX87(b);
        // All six comparisons must agree, including NaN operands, where only != is true.
        const bool same = (a == b) == (x == y) && (a != b) == (x != y) && (a < b) == (x < y) &&
                          (a <= b) == (x <= y) && (a > b) == (x > y) && (a >= b) == (x >= y);
        // Negation is checked alongside: it must flip just the sign bit, even on NaNs and zeros.
        const SoftExtended root = softSqrt(a), floorValue = softFloor(a), truncValue = softTrunc(a);
        const bool exact = sameBits(root, fromX87(std::sqrt(x))) && sameBits(floorValue, fromX87(std::floor(x))) &&
                           sameBits(truncValue, fromX87(std::trunc(x))) && sameBits(-a, fromX87(-x));
        if (!same || !exact) {
            ++failures;
            ADD_FAILURE() << show(a) << " vs " << show(b) << ": sqrt " << show(root) << " x87 "
                          << show(fromX87(std::sqrt(x))) << ", floor " << show(floorValue) << ", trunc "
                          << show(truncValue);
        }
    }
}

TEST(SoftExtended, ScalingGivesTheX87Results) {
    Operands operands(12);
    int failures = 0;
    for (int i = 0; i < operandCount / 4 && failures < 10; ++i) {
        const SoftExtended a = operands.next();
        // Shifts from -16500 to 16499 exceed the whole exponent span of 0 to 0x7FFF, so the
        // results overflow to infinity and underflow through subnormals to zero.
        const int shift = static_cast<int>(operands.bits() % 33000) - 16500;
        int softExponent = 0, hardExponent = 0;
        const SoftExtended scaled = softLdexp(a, shift);
        const SoftExtended mantissa = softFrexp(a, &softExponent);
        const long double hardMantissa = std::frexp(toX87(a), &hardExponent);
        const bool ok = sameBits(scaled, fromX87(std::ldexp(toX87(a), shift))) &&
                        (a.isNaN() || (sameBits(mantissa, fromX87(hardMantissa)) && softExponent == hardExponent));
        if (!ok) {
            ++failures;
            ADD_FAILURE() << show(a) << " * 2^" << shift << ": " << show(scaled) << " x87 "
                          << show(fromX87(std::ldexp(toX87(a), shift))) << ", frexp " << show(mantissa);
        }
    }
}

__attribute__((noinline)) std::int16_t hardInt16(long double v) { return static_cast<std::int16_t>(v); }
__attribute__((noinline)) std::int32_t hardInt32(long double v) { return static_cast<std::int32_t>(v); }
__attribute__((noinline)) long hardLong(long double v) { return static_cast<long>(v); }
__attribute__((noinline)) std::uint64_t hardUint64(long double v) { return static_cast<std::uint64_t>(v); }
__attribute__((noinline)) double hardDouble(long double v) { return static_cast<double>(v); }
__attribute__((noinline)) long double hardFromDouble(double v) { return v; }
__attribute__((noinline)) long double hardFromLong(long v) { return static_cast<long double>(v); }
__attribute__((noinline)) long double hardFromUint64(std::uint64_t v) { return static_cast<long double>(v); }

TEST(SoftExtended, ConversionsGiveTheX87Results) {
    Operands operands(13);
    int failures = 0;
    for (int i = 0; i < operandCount && failures < 10; ++i) {
        SoftExtended a = operands.next();
        // Integer-sized values half of the time.
        if (i % 2) a = softLdexp(a, SoftExtended::bias - a.biasedExponent() + static_cast<int>(operands.bits() % 70));
        const long double x = toX87(a);
        const double d = static_cast<double>(a);
        const double hd = hardDouble(x);
        // The doubles are compared by their bytes, so NaN payloads and the sign of zero count.
        const bool toDouble = std::memcmp(&d, &hd, sizeof d) == 0;
        const bool toIntegers = static_cast<std::int16_t>(a) == hardInt16(x) &&
                                static_cast<std::int32_t>(a) == hardInt32(x) && static_cast<long>(a) == hardLong(x) &&
                                static_cast<std::uint64_t>(a) == hardUint64(x);
        // Any 64-bit pattern read as a double, so NaNs, infinities and subnormals all enter
        // through the double conversion.
        std::uint64_t bits = operands.bits();
        double fromBitsDouble = 0;
        std::memcpy(&fromBitsDouble, &bits, sizeof bits);
        // A random right shift gives integers of every length, and a shift of 0 can leave the top
        // bit set, which makes the value negative.
        const long integer = static_cast<long>(operands.bits() >> (operands.bits() % 64));
        const bool fromOthers = sameBits(SoftExtended(fromBitsDouble), fromX87(hardFromDouble(fromBitsDouble))) &&
                                sameBits(SoftExtended(integer), fromX87(hardFromLong(integer))) &&
                                sameBits(SoftExtended(-integer), fromX87(hardFromLong(-integer))) &&
                                sameBits(SoftExtended(bits), fromX87(hardFromUint64(bits)));
        if (!toDouble || !toIntegers || !fromOthers) {
            ++failures;
            ADD_FAILURE() << show(a) << ": double " << d << " x87 " << hd << "; int16 "
                          << static_cast<std::int16_t>(a) << " x87 " << hardInt16(x) << "; int32 "
                          << static_cast<std::int32_t>(a) << " x87 " << hardInt32(x) << "; long "
                          << static_cast<long>(a) << " x87 " << hardLong(x) << "; uint64 "
                          << static_cast<std::uint64_t>(a) << " x87 " << hardUint64(x) << "; from double bits "
                          << std::hex << bits << ", from long " << std::dec << integer;
        }
    }
}

}  // namespace

#endif

#if LDBL_MANT_DIG == 64
namespace {

// The distance in units of the last place between two finite values of one sign.
long double ulpDistance(SoftExtended a, long double b) {
    // A value's ulp here is 2^(e - 64), where frexp writes b as f * 2^e with f in [0.5, 1) and the
    // significand has 64 bits. For example, b = 1 gives e = 1 and an ulp of 2^-63. The floor of
    // 2^-16445 is the spacing of the smallest subnormals.
    const long double x = toX87(a);
    // Checking equality first returns 0 for equal infinities before any subtraction.
    if (x == b) return 0;
    // Two NaNs agree. A NaN on one side only returns infinity, which exceeds 1 ulp and fails the
    // test.
    if (std::isnan(x) || std::isnan(b)) return std::isnan(x) && std::isnan(b) ? 0 : INFINITY;
    int e = 0;
    std::frexp(b, &e);
    return std::fabs(x - b) / std::ldexp(1.0L, std::max(e - 64, -16445));
}

// A named interval from which the inputs are drawn uniformly. The name appears in the printed
// statistics.
struct Range {
    const char* name;
    long double low, high;
};

// sin, cos, exp and log against glibc's x87 functions: how often the last bit differs,
// over the ranges the maps use and over the whole range. The two never differ by more
// than one unit in the last place.
TEST(SoftExtended, TranscendentalFunctionsAgreeWithTheX87ToTheLastBit) {
    // Each function pairs the soft and x87 versions with a narrow range of common inputs and a
    // wide one.
    struct Function {
        const char* name;
        SoftExtended (*soft)(SoftExtended);
        long double (*hard)(long double);
        Range common, wide;
    } functions[] = {
        {"sin", softSin, [](long double v) { return std::sin(v); }, {"2 pi x, |x| <= 1", -6.3L, 6.3L}, {"|v| <= 1e6", -1e6L, 1e6L}},
        {"cos", softCos, [](long double v) { return std::cos(v); }, {"2 pi x, |x| <= 1", -6.3L, 6.3L}, {"|v| <= 1e6", -1e6L, 1e6L}},
        {"exp", softExp, [](long double v) { return std::exp(v); }, {"-40..5", -40.0L, 5.0L}, {"-11000..11000", -11000.0L, 11000.0L}},
        {"log", softLog, [](long double v) { return std::log(v); }, {"0..10", 0.0L, 10.0L}, {"0..1e30", 0.0L, 1e30L}},
    };
    constexpr int samples = operandCount / 7;
    // A fixed seed makes the printed statistics the same from run to run.
    std::mt19937_64 random(21);
    for (const Function& f : functions) {
        for (const Range& range : {f.common, f.wide}) {
            int differing = 0;
            long double worst = 0;
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            for (int i = 0; i < samples; ++i) {
                // A random value of the range with all 64 significand bits random.
                long double v = range.low + (range.high - range.low) * static_cast<long double>(uniform(random));
                const SoftExtended sv = fromX87(v);
                // Only the significand changes, so the value stays in the same binade and keeps
                // its sign.
                const SoftExtended jitter = SoftExtended::fromBits(sv.signExponent(), sv.significand() ^ (random() & 0x7FF));
                v = toX87(jitter);
                // Both sides see the same jittered input, so only the functions themselves can
                // differ.
                const long double distance = ulpDistance(f.soft(jitter), f.hard(v));
                if (distance != 0) ++differing;
                worst = std::max(worst, distance);
                // A difference of up to one ulp is only counted; anything larger fails the test.
                if (distance > 1) ADD_FAILURE() << f.name << "(" << static_cast<double>(v) << ") differs by " << static_cast<double>(distance) << " ulp";
            }
            std::printf("  %s over %s: %d of %d differ in the last bit (%.4f %%), at most %.2Lf ulp\n", f.name,
                        range.name, differing, samples, 100.0 * differing / samples, worst);
        }
    }
    // Exact cases.
    EXPECT_TRUE(sameBits(softExp(SoftExtended(0)), SoftExtended(1)));
    EXPECT_TRUE(sameBits(softLog(SoftExtended(1)), SoftExtended(0)));
    EXPECT_TRUE(sameBits(softSin(-SoftExtended(0)), -SoftExtended(0)));
    // log of zero must be negative infinity, not NaN.
    EXPECT_TRUE(softLog(SoftExtended(0)).isInf() && softLog(SoftExtended(0)).signBit());
    EXPECT_TRUE(softLog(SoftExtended(-1)).isNaN());
    EXPECT_TRUE(softSin(SoftExtended::infinity()).isNaN());
    EXPECT_TRUE(sameBits(softExp(-SoftExtended::infinity()), SoftExtended(0)));
    // 12000 is beyond the point near 11356 where e^x exceeds the largest long double, so the
    // result must overflow to infinity.
    EXPECT_TRUE(softExp(SoftExtended(12000)).isInf());
}

// fixedText's expansion and parseNumber's reading: the same texts and values as
// glibc's printf and strtold on the x87.
TEST(SoftExtended, DecimalTextsAreThoseOfTheX87) {
    Operands operands(31);
    std::mt19937_64 random(32);
    int failures = 0;
    for (int i = 0; i < operandCount / 10 && failures < 10; ++i) {
        SoftExtended a = operands.next();
        if (a.isNaN() || a.isInf()) continue;
        // All but one value in 64 are rescaled to magnitudes of about 2^-40 to 2^40. The rest keep
        // extreme exponents, whose fixed texts run to about 4933 integer digits; that is why the
        // buffer holds 6000.
        if (i % 64 != 0) a = softLdexp(a, SoftExtended::bias - a.biasedExponent() + static_cast<int>(random() % 80) - 40);
        // Keeping 8 binary fraction bits makes the value a multiple of 1/256, so decimal ties
        // occur. For example, 0.125 with 2 decimals prints under round-to-nearest-even as 0.12.
        if (i % 16 == 1) a = softLdexp(softTrunc(softLdexp(a, 8)), -8);  // exact ties at few decimals
        // From 0 to 13 digits after the point.
        const int decimals = static_cast<int>(random() % 14);
        char text[6000];
        std::snprintf(text, sizeof text, "%.*Lf", decimals, toX87(a));
        const std::string soft = softFixedDecimal(a, decimals);
        if (soft != text) {
            ++failures;
            ADD_FAILURE() << show(a) << " with " << decimals << " decimals: printf " << text << ", soft " << soft;
        }
    }
    for (int i = 0; i < operandCount / 20 && failures < 10; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 40);
        // A point equal to digits is never reached in the loop, so such texts have no decimal
        // point.
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            // Three digits in ten are drawn as 0 or 9 instead of uniformly, giving runs that
            // produce carries and exact-looking values.
            text += static_cast<char>('0' + (random() % 10 < 3 ? (random() % 2) * 9 : random() % 10));
        }
        // One text in 100 drops its sign and gains either a "0." with up to 299 zeros or up to 300
        // nines in front, reaching very small and very large values.
        if (i % 100 == 0) text = (random() % 2 ? "0." + std::string(random() % 300, '0') : std::string(random() % 300 + 1, '9')) + text.substr(text[0] == '-');
        const SoftExtended expected = fromX87(std::strtold(text.c_str(), nullptr));
        const SoftExtended got = softParseDecimal(text);
        if (!sameBits(expected, got)) {
            ++failures;
            ADD_FAILURE() << text << ": strtold " << show(expected) << ", soft " << show(got);
        }
    }
}

}  // namespace
#endif
