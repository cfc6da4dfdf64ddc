#pragma once
// The x87's long double and SoftExtended hold the same 80-bit pattern: the tests move
// values between them bit for bit, compare patterns and show them in failure messages.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/SoftExtended.h"

namespace x87_bits {

inline long double toX87(SoftExtended v) {
    long double r = 0;
    const std::uint64_t m = v.significand();
    const std::uint16_t se = v.signExponent();
    std::memcpy(&r, &m, 8);
    std::memcpy(reinterpret_cast<char*>(&r) + 8, &se, 2);
    return r;
}
inline SoftExtended fromX87(long double v) {
    std::uint64_t m = 0;
    std::uint16_t se = 0;
    std::memcpy(&m, &v, 8);
    std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
    return SoftExtended::fromBits(se, m);
}
inline bool sameBits(SoftExtended a, SoftExtended b) {
    return a.signExponent() == b.signExponent() && a.significand() == b.significand();
}
// "sign and exponent:significand (value)".
inline std::string show(SoftExtended v) {
    char text[80];
    std::snprintf(text, sizeof text, "%04x:%016llx (%.21Lg)", v.signExponent(),
                  static_cast<unsigned long long>(v.significand()), toX87(v));
    return text;
}

}  // namespace x87_bits
