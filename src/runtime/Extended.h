#pragma once
// Extended: the program's one name for extended-precision arithmetic, the x87's 80-bit
// format (64-bit significand, 15-bit exponent, round to nearest even). On x86 it is
// long double itself. The maths the calculations use on extended values are in the
// namespace ext, so that the same source computes with another representation of the
// same format.
#include <cmath>

using Extended = long double;

namespace ext {

inline Extended abs(Extended v) { return std::fabs(v); }
inline Extended floor(Extended v) { return std::floor(v); }
inline Extended trunc(Extended v) { return std::trunc(v); }
inline Extended sqrt(Extended v) { return std::sqrt(v); }
inline Extended sin(Extended v) { return std::sin(v); }
inline Extended cos(Extended v) { return std::cos(v); }
inline Extended exp(Extended v) { return std::exp(v); }
inline Extended log(Extended v) { return std::log(v); }
inline Extended ldexp(Extended v, int e) { return std::ldexp(v, e); }
inline Extended frexp(Extended v, int* e) { return std::frexp(v, e); }
inline bool isnan(Extended v) { return std::isnan(v); }
inline bool isinf(Extended v) { return std::isinf(v); }
inline bool signbit(Extended v) { return std::signbit(v); }
inline constexpr Extended infinity() { return HUGE_VALL; }

}  // namespace ext
