#pragma once
// Extended: the program's one name for extended-precision arithmetic, the x87's 80-bit
// format (64-bit significand, 15-bit exponent, round to nearest even). On x86 it is
// long double itself. Where long double is another format (IEEE quad on WebAssembly
// and ARM64 Linux, double on some systems), or when ORVANE_SOFT_EXTENDED is defined,
// it is SoftExtended, which computes the same format in software and gives the same
// bits. The maths the calculations use on extended values are in the namespace ext,
// so that the same source computes with either representation.
//
// sin, cos, exp and log are correctly rounded in both representations and so give the
// same bits: SoftExtended's own functions, and on the x87 the functions of
// X87Elementary.h, which fall back on SoftExtended's near a rounding boundary.
//
// Constants are written as _ext literals (0.1_ext): on the x87 they are long double
// literals; with SoftExtended the literal's text is converted, correctly rounded, at
// compile time, so that a long double narrower than the x87's (64-bit double on MSVC
// and on ARM macOS) never rounds a constant first. On that path nothing calls a long
// double function of the C library.
#include <cfloat>
#include <cmath>

#if LDBL_MANT_DIG != 64 || defined(ORVANE_SOFT_EXTENDED)

#define ORVANE_EXTENDED_IN_SOFTWARE 1
#include "runtime/SoftExtended.h"

using Extended = SoftExtended;

consteval Extended operator""_ext(const char* text) { return softParseDecimal(text); }

namespace ext {

inline Extended abs(Extended v) { return SoftExtended::fromBits(v.signExponent() & 0x7FFF, v.significand()); }
inline Extended floor(Extended v) { return softFloor(v); }
inline Extended trunc(Extended v) { return softTrunc(v); }
inline Extended sqrt(Extended v) { return softSqrt(v); }
inline Extended sin(Extended v) { return softSin(v); }
inline Extended cos(Extended v) { return softCos(v); }
inline Extended exp(Extended v) { return softExp(v); }
inline Extended log(Extended v) { return softLog(v); }
inline Extended ldexp(Extended v, int e) { return softLdexp(v, e); }
inline Extended frexp(Extended v, int* e) { return softFrexp(v, e); }
inline bool isnan(Extended v) { return v.isNaN(); }
inline bool isinf(Extended v) { return v.isInf(); }
inline bool signbit(Extended v) { return v.signBit(); }
inline constexpr Extended infinity() { return SoftExtended::infinity(); }

}  // namespace ext

#else

#include "runtime/X87Elementary.h"

using Extended = long double;

constexpr Extended operator""_ext(long double value) { return value; }

namespace ext {

inline Extended abs(Extended v) { return std::fabs(v); }
inline Extended floor(Extended v) { return std::floor(v); }
inline Extended trunc(Extended v) { return std::trunc(v); }
inline Extended sqrt(Extended v) { return std::sqrt(v); }
inline Extended sin(Extended v) { return x87Sin(v); }
inline Extended cos(Extended v) { return x87Cos(v); }
inline Extended exp(Extended v) { return x87Exp(v); }
inline Extended log(Extended v) { return x87Log(v); }
inline Extended ldexp(Extended v, int e) { return std::ldexp(v, e); }
inline Extended frexp(Extended v, int* e) { return std::frexp(v, e); }
inline bool isnan(Extended v) { return std::isnan(v); }
inline bool isinf(Extended v) { return std::isinf(v); }
inline bool signbit(Extended v) { return std::signbit(v); }
inline constexpr Extended infinity() { return HUGE_VALL; }

}  // namespace ext

#endif
