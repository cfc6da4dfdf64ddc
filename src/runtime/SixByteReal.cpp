#include "runtime/SixByteReal.h"

#include <cmath>
#include <cstring>

namespace {
constexpr int kBias = 129;
constexpr int kMantissaBits = 39;  // stored bits, after the implied leading 1
}  // namespace

SixByteReal SixByteReal::fromBytes(const std::array<std::uint8_t, 6>& bytes) {
    SixByteReal r;
    r.bytes_ = bytes;
    return r;
}

Extended SixByteReal::toExtended() const {
    if (bytes_[0] == 0) return 0.0_ext;
    std::uint64_t m = 0;
    for (int i = 4; i >= 1; --i) m = (m << 8) | bytes_[i];
    m |= std::uint64_t(bytes_[5] & 0x7F) << 32;
    m |= std::uint64_t(1) << kMantissaBits;  // implied leading 1
    Extended v = ext::ldexp(static_cast<Extended>(m), bytes_[0] - kBias - kMantissaBits);
    return (bytes_[5] & 0x80) ? -v : v;
}

Extended SixByteReal::largest() {
    std::uint64_t m = (std::uint64_t(1) << (kMantissaBits + 1)) - 1;
    return ext::ldexp(static_cast<Extended>(m), 255 - kBias - kMantissaBits);
}

SixByteReal SixByteReal::fromExtended(Extended value) {
    SixByteReal r;
    if (value == 0.0_ext || ext::isnan(value)) return r;
    const bool negative = ext::signbit(value);
    Extended a = ext::abs(value);
    if (ext::isinf(a) || a >= largest()) {
        // Saturate: the largest finite magnitude of the format.
        r.bytes_ = {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
        if (negative) r.bytes_[5] |= 0x80;
        return r;
    }
    int e = 0;
    Extended f = ext::frexp(a, &e);  // a = f * 2^e, 0.5 <= f < 1
    // 40 significant bits: scale to [2^39, 2^40) and round half away from zero.
    Extended scaled = ext::ldexp(f, kMantissaBits + 1);
    std::uint64_t m = static_cast<std::uint64_t>(scaled);
    if (scaled - static_cast<Extended>(m) >= 0.5_ext) ++m;
    int exponent = e - 1 + kBias;  // value = 1.m * 2^(e-1)
    if (m >> (kMantissaBits + 1)) {  // the rounding carried into a new bit
        m >>= 1;
        ++exponent;
    }
    if (exponent <= 0) return r;  // below the range: zero, no denormals
    if (exponent > 255) {
        r.bytes_ = {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
        if (negative) r.bytes_[5] |= 0x80;
        return r;
    }
    r.bytes_[0] = static_cast<std::uint8_t>(exponent);
    for (int i = 1; i <= 4; ++i) r.bytes_[i] = static_cast<std::uint8_t>(m >> (8 * (i - 1)));
    r.bytes_[5] = static_cast<std::uint8_t>((m >> 32) & 0x7F) | (negative ? 0x80 : 0);
    return r;
}
