#pragma once
// A 48-bit binary floating-point number: exponent byte (bias 129, 0 means zero),
// 39-bit mantissa with an implied leading 1, sign in the top bit of the last byte.
// It converts exactly to Extended; storing a Extended rounds the mantissa to
// 40 significant bits, to nearest with ties away from zero. Values too small for the
// format become 0; values too large saturate at the largest magnitude, and a NaN
// stores as 0, so a stored field always holds a finite number.
#include <array>
#include <cstdint>
#include "runtime/Extended.h"

class SixByteReal {
public:
    constexpr SixByteReal() = default;
    SixByteReal(Extended value) { *this = fromExtended(value); }  // NOLINT: stored on assignment
    operator Extended() const { return toExtended(); }            // NOLINT: read as extended
    explicit operator double() const { return static_cast<double>(toExtended()); }  // exact

    static SixByteReal fromExtended(Extended value);
    static SixByteReal fromBytes(const std::array<std::uint8_t, 6>& bytes);
    Extended toExtended() const;
    const std::array<std::uint8_t, 6>& bytes() const { return bytes_; }

    static Extended largest();  // about 1.7e38

private:
    std::array<std::uint8_t, 6> bytes_{};
};
