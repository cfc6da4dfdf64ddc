/*
 * Tests three runtime helpers against fixed expectations: the six-byte real's stored layout, its
 * rounding to 40 bits and its clamping of out-of-range values; fixed-width number text and the
 * editor's number parser; and the code page 437 literal with its conversion back to UTF-8. Each
 * case compares a whole output, so any change to the format or to a rounding rule shows up as a
 * mismatch with the listed value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/Cp437.h"
#include "runtime/NumberText.h"
#include "runtime/SixByteReal.h"

namespace {

// Returns all six stored bytes, so each layout case compares the whole array at once.
std::array<std::uint8_t, 6> bytesOf(long double v) { return SixByteReal(v).bytes(); }

TEST(SixByteReal, StoresTheNearestValueInTheKnownByteLayout) {
    EXPECT_EQ(bytesOf(0.001L), (std::array<std::uint8_t, 6>{0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}));
    EXPECT_EQ(bytesOf(-1.4L), (std::array<std::uint8_t, 6>{0x81, 0x33, 0x33, 0x33, 0x33, 0xB3}));
    EXPECT_EQ(bytesOf(1.0L), (std::array<std::uint8_t, 6>{0x81, 0, 0, 0, 0, 0}));
    // For zero only the first byte is pinned down; the other five may hold anything.
    EXPECT_EQ(bytesOf(0.0L)[0], 0);
}

TEST(SixByteReal, ConvertsBackExactlyAndRoundsTo40Bits) {
    // Each of these values fits in a 40-bit mantissa, so the round trip must be exact rather than
    // merely close.
    for (long double v : {1.0L, -3.0L, 0.5L, 4.0L, 1024.25L, -0.75L}) EXPECT_EQ(SixByteReal(v).toExtended(), v);
    // 1 + 2^-40 lies halfway between two 40-bit mantissas: ties go away from zero.
    EXPECT_EQ(SixByteReal(1.0L + std::ldexp(1.0L, -40)).toExtended(), 1.0L + std::ldexp(1.0L, -39));
    EXPECT_EQ(SixByteReal(-(1.0L + std::ldexp(1.0L, -40))).toExtended(), -(1.0L + std::ldexp(1.0L, -39)));
    // A mantissa of all ones rounds up into the next power of two.
    EXPECT_EQ(SixByteReal(2.0L - std::ldexp(1.0L, -45)).toExtended(), 2.0L);
    const long double third = 1.0L / 3;
    // One third has no finite binary form, so only nearness is required; 1e-12 is well above half
    // a step of a 40-bit mantissa at this size.
    EXPECT_NEAR(static_cast<double>(SixByteReal(third).toExtended()), 1.0 / 3, 1e-12);
}

TEST(SixByteReal, OutOfRangeValuesStayFinite) {
    // Conversion never yields a non-finite value: underflow and NaN become zero, while overflow
    // and infinity become the largest value with their sign kept.
    EXPECT_EQ(SixByteReal(1e-40L).toExtended(), 0.0L);  // below the range: zero
    EXPECT_EQ(SixByteReal(1e39L).toExtended(), SixByteReal::largest());
    EXPECT_EQ(SixByteReal(-1e39L).toExtended(), -SixByteReal::largest());
    EXPECT_EQ(SixByteReal(std::numeric_limits<long double>::infinity()).toExtended(), SixByteReal::largest());
    EXPECT_EQ(SixByteReal(std::numeric_limits<long double>::quiet_NaN()).toExtended(), 0.0L);
    EXPECT_NEAR(static_cast<double>(SixByteReal::largest()), 1.7e38, 0.01e38);
}

TEST(NumberText, FixedPointFieldsFollowTheWidthAndDecimals) {
    struct Case {
        long double value;
        int width, decimals;
        const char* text;
    } cases[] = {
        {0.95L, 5, 3, "0.950"},     {-1.4L, 5, 3, "-1.400"},       {12.5L, 5, 3, "12.500"},
        {3.8L, 8, 3, "   3.800"},   {-0.5L, 12, 7, "  -0.5000000"}, {-1000.5L, 12, 7, "-1000.5000000"},
        {0.1805L, 12, 7, "   0.1805000"}, {3.0L, 4, 1, " 3.0"},    {50.0L, 4, 0, "  50"},
        {-0.00001L, 6, 3, "-0.000"}, {-0.00001L, 12, 4, "     -0.0000"}, {-0.04L, 4, 1, "-0.0"},
        {-0.0L, 6, 3, " 0.000"},    {0.00001L, 6, 3, " 0.000"},
    };
    // The width is a minimum and a longer text is never cut, as "-1000.5000000" shows. A negative
    // value that rounds to zero keeps its minus sign, but -0.0 itself prints without one.
    // Streaming c.text names the failing case.
    for (const Case& c : cases) EXPECT_EQ(fixedText(c.value, c.width, c.decimals), c.text) << c.text;
}

TEST(NumberText, NonFiniteValuesReadAsTokens) {
    // Non-finite values print as tokens right-aligned in the width, and negative infinity keeps
    // its sign.
    EXPECT_EQ(fixedText(std::numeric_limits<long double>::quiet_NaN(), 12, 4), "         NaN");
    EXPECT_EQ(fixedText(std::numeric_limits<long double>::infinity(), 12, 4), "         Inf");
    EXPECT_EQ(fixedText(-std::numeric_limits<long double>::infinity(), 12, 4), "        -Inf");
    EXPECT_EQ(integerText(1, 2), " 1");
    // A width of 0 gives the bare digits, and the smallest 16-bit value keeps its sign.
    EXPECT_EQ(integerText(-32768, 0), "-32768");
}

TEST(NumberText, ParsesOnlyWhatTheEditorAccepts) {
    struct Case {
        const char* text;
        bool ok;
        long double value;
    } cases[] = {
        {"0.5", true, 0.5L}, {"-.5", true, -0.5L}, {"5.", true, 5.0L}, {"007", true, 7.0L},
        {"  2.9", true, 2.9L}, {"", false, 0}, {"-", false, 0}, {"1-2", false, 0}, {"--1", false, 0},
        {".", false, 0}, {"1.2.3", false, 0}, {"1e5", false, 0},
    };
    for (const Case& c : cases) {
        auto v = parseNumber(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // The value is compared only when both sides say success, so a wrong acceptance or
        // rejection is reported once, by the check above.
        if (v && c.ok) EXPECT_EQ(*v, c.value) << c.text;
    }
}

TEST(Cp437, ProgramTextsBecomeCodePageBytes) {
    // The _cp literal turns UTF-8 program text into code page bytes: each non-ASCII character
    // becomes one byte, and ASCII passes through unchanged.
    EXPECT_EQ("α"_cp, "\xE0");
    EXPECT_EQ("ß"_cp, "\xE1");
    EXPECT_EQ("Logístico"_cp, "Log\xA1stico");
    // The literal is split because 'a' is a hex digit, and "\x87a" would read it as part of the
    // escape.
    EXPECT_EQ("Começa"_cp, "Come\x87" "a");
    EXPECT_EQ("↑↓→←"_cp, "\x18\x19\x1A\x1B");
    EXPECT_EQ("x²│π"_cp, "x\xFD\xB3\xE3");
    // toUtf8 goes the other way, from code page bytes to UTF-8.
    EXPECT_EQ(cp437::toUtf8("\xC9\xCD\xBB\xDF"), "╔═╗▀");
}

}  // namespace
