#include "runtime/X87Elementary.h"

#if LDBL_MANT_DIG == 64
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/SoftExtended.h"

namespace {

using LD = long double;

// A value as an unevaluated sum hi + lo.
struct Pair {
    LD hi, lo;
};
struct LogEntry {
    LD c;
    Pair minusLog;
};
struct TrigEntry {
    LD sinHi, cosHi;
    double sinLo, cosLo;  // good to 2^-117 with the head
};

#include "runtime/ElementaryTables.inc"

// Error-free transformations in the 64-bit significand (rounding to nearest).
inline Pair twoSum(LD a, LD b) {
    const LD s = a + b;
    const LD bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
inline Pair fastTwoSum(LD a, LD b) {  // |a| >= |b| or a == 0
    const LD s = a + b;
    return {s, b - (s - a)};
}
inline Pair split(LD a) {  // a 32-bit head and a tail of at most 31 bits
    const LD t = 4294967297.0L * a;  // 2^32 + 1
    const LD hi = t - (t - a);
    return {hi, a - hi};
}
inline Pair twoProduct(LD a, LD b) {
    const LD p = a * b;
    const Pair sa = split(a), sb = split(b);
    return {p, ((sa.hi * sb.hi - p) + sa.hi * sb.lo + sa.lo * sb.hi) + sa.lo * sb.lo};
}

struct Bits {
    std::uint64_t significand;
    std::uint16_t signExponent;
};
inline Bits bitsOf(LD v) {
    Bits b{};
    std::memcpy(&b.significand, &v, 8);
    std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return b;
}
inline LD fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    LD v = 0;
    std::memcpy(&v, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &signExponent, 2);
    return v;
}
inline SoftExtended toSoft(LD v) {
    const Bits b = bitsOf(v);
    return SoftExtended::fromBits(b.signExponent, b.significand);
}
inline LD fromSoft(SoftExtended v) { return fromBits(v.signExponent(), v.significand()); }

// The rounded value of a number known to lie within err of hi + lo, when every number
// in that interval rounds to the same long double (rounding is monotonic, so the two
// ends decide). false when the interval holds a rounding boundary.
inline bool settle(LD hi, LD lo, LD err, LD& result) {
    const Pair v = fastTwoSum(hi, lo);  // |lo| at most half a unit of hi: lo +- err rounds harmlessly
    const LD up = v.hi + (v.lo + err), down = v.hi + (v.lo - err);
    if (up != down) return false;
    result = up;
    return true;
}

constexpr int bias = 16383;

// v rounded to an integer, |v| < 2^62: adding 1.5 * 2^63 leaves no fraction bits.
inline LD nearestInteger(LD v) {
    constexpr LD shifter = 0x3p62L;
    return (v + shifter) - shifter;
}

// ----- exp ---------------------------------------------------------------------------
// x = (128 m + j) ln2/128 + r, |r| <= ln2/256: e^x = 2^m 2^(j/128) (1 + r + q(r)).
// 1/n!; from n = 4 on as doubles (a load of one instead of an 80-bit one): their
// rounding moves r^4/4! and the later terms by less than 2^-91.
constexpr LD inverseFactorial[] = {1.0L, 1.0L, 1.0L / 2, 1.0L / 6};
constexpr double inverseFactorialHigh[] = {0, 0, 0, 0, 1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040};

// result 2^m, |m| < 16000 (a normal number).
inline LD scaled(LD result, long m) {
    if (m > -1000 && m < 1000) {
        // 2^m as a double: built from its bits in an integer register, it is read back
        // without the stall an 80-bit value assembled in memory costs.
        const std::uint64_t scaleBits = static_cast<std::uint64_t>(1023 + m) << 52;
        double scale;
        std::memcpy(&scale, &scaleBits, 8);
        return result * scale;
    }
    return result * fromBits(static_cast<std::uint16_t>(bias + m), std::uint64_t(1) << 63);
}
}  // namespace

long double x87Exp(long double x) {
    if (!(std::fabs(x) <= 11000.0L)) return fromSoft(softExp(toSoft(x)));  // NaN, infinities, near the ends
    if (std::fabs(x) < 0x1p-70L) return 1.0L;
    const LD kf = nearestInteger(x * 0xb.8aa3b295c17f0bcp+4L);  // 128 / ln 2
    const long k = static_cast<long>(kf);
    const Pair a = twoSum(x - kf * ln2By128Parts[0], -(kf * ln2By128Parts[1]));  // the first difference is exact
    const Pair r = fastTwoSum(a.hi, a.lo - kf * ln2By128Parts[2]);
    const LD rh = r.hi;
    // e^r - 1 - rh: rh^2/2 + ... + rh^7/7! and the tail's first-order share. The series
    // starts from a.hi, which is there sooner and within 2^-72 of rh: that moves the
    // series' sum by less than 2^-79.
    const LD ra = a.hi, r2 = ra * ra, r4 = r2 * r2;
    const LD poly = ((inverseFactorial[2] + ra * inverseFactorial[3]) + r2 * (inverseFactorialHigh[4] + ra * inverseFactorialHigh[5])) +
                    r4 * (inverseFactorialHigh[6] + ra * inverseFactorialHigh[7]);
    const LD q = r.lo + (r2 * poly + r.lo * rh);
    const Pair& t = expTable[k & 127];
    const Pair p = twoProduct(t.hi, rh);
    const Pair s = fastTwoSum(t.hi, p.hi);
    const LD lo = s.lo + (p.lo + ((t.lo + t.hi * q) + t.lo * rh));
    // The error is below 2^-76: the series' truncation (2^-83), q's rounding (2^-79), the
    // series' start (2^-79), the sums of the small parts (2^-79); r itself is good to 2^-130.
    LD result;
    if (!settle(s.hi, lo, 0x1p-75L, result)) return fromSoft(softExp(toSoft(x)));
    return scaled(result, k >> 7);
}

namespace {
// ----- ln ------------------------------------------------------------------------------
// x = 2^k y, y in [1, 2): ln x = k ln 2 - ln c + ln(1 + r), r = y c - 1, |r| <= 2^-8, c
// from the table of y's first 7 fraction bits. Near 1 the series of ln(1 + r), r = x - 1.
// (-1)^(n+1)/n; from n = 5 on as doubles: their rounding moves r^5/5 and the later terms
// by less than 2^-95 (2^-83 of r near 1).
constexpr LD logSeries[] = {0, 1.0L, -1.0L / 2, 1.0L / 3, -1.0L / 4};
constexpr double logSeriesHigh[] = {0,        0,        0,         0,        0,         1.0 / 5,   -1.0 / 6,
                                    1.0 / 7,  -1.0 / 8, 1.0 / 9,   -1.0 / 10, 1.0 / 11, -1.0 / 12, 1.0 / 13};
}  // namespace

long double x87Log(long double x) {
    const Bits b = bitsOf(x);
    const int e = b.signExponent;  // the sign bit too: negative operands go to the software
    if (e == 0 || e >= 0x7FFF || !(b.significand >> 63)) return fromSoft(softLog(toSoft(x)));
    if (x == 1.0L) return 0.0L;
    LD result;
    if (std::fabs(x - 1.0L) < 0x1p-7L) {
        const LD r = x - 1.0L;  // exact
        // r^3/3 - r^4/4 + ... + r^13/13, |cubic| < |r| 2^-15, in four interleaved parts
        const LD r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
        const LD p3 = logSeries[3] + r * logSeries[4], p5 = logSeriesHigh[5] + r * logSeriesHigh[6];
        const LD p7 = logSeriesHigh[7] + r * logSeriesHigh[8], p9 = logSeriesHigh[9] + r * logSeriesHigh[10];
        const LD p11 = logSeriesHigh[11] + r * logSeriesHigh[12];
        const LD low = (p3 + r2 * p5) + r4 * (p7 + r2 * p9);
        const LD high = p11 + r2 * logSeriesHigh[13];
        const LD cubic = (r * r2) * (low + r8 * high);
        const Pair square = twoProduct(r, r);
        const Pair s = fastTwoSum(r, -0.5L * square.hi);
        const LD lo = s.lo + (cubic - 0.5L * square.lo);
        // Truncation below |r| 2^-89, cubic's rounding below |r| 2^-80.
        if (settle(s.hi, lo, std::fabs(r) * 0x1p-76L, result)) return result;
        return fromSoft(softLog(toSoft(x)));
    }
    const int k = e - bias;
    const int j = static_cast<int>((b.significand >> 56) & 127);
    const LogEntry& entry = logTable[j];
    // y c - 1 exactly: y's upper and lower 32 bits times c's 32 bits are exact products,
    // and the first, within 2^-8 of 1, less 1 is exact. The halves are converted from
    // integers, which is quicker than assembling 80-bit values in memory.
    const LD yHigh = static_cast<LD>(static_cast<std::int64_t>(b.significand >> 32)) * 0x1p-31L;
    const LD yLow = static_cast<LD>(static_cast<std::int64_t>(b.significand & 0xFFFFFFFFU)) * 0x1p-63L;
    const Pair r = twoSum(yHigh * entry.c - 1.0L, yLow * entry.c);
    const LD rh = r.hi, r2 = rh * rh;
    // ln(1 + r) - rh: -rh^2/2 + rh^3/3 - ... - rh^10/10 in two halves, and the tail's share.
    const LD r4 = r2 * r2;
    const LD even = (logSeries[2] + r2 * logSeries[4]) + r4 * ((logSeriesHigh[6] + r2 * logSeriesHigh[8]) + r4 * logSeriesHigh[10]);
    const LD odd = (logSeries[3] + r2 * logSeriesHigh[5]) + r4 * (logSeriesHigh[7] + r2 * logSeriesHigh[9]);
    const LD q = r2 * (even + rh * odd) + r.lo * (1.0L - rh);  // below 2^-16
    const LD kf = static_cast<LD>(k);
    const Pair s1 = twoSum(kf * ln2Parts[0], entry.minusLog.hi);  // the product is exact
    const Pair s2 = twoSum(s1.hi, rh);
    const LD lo = s1.lo + s2.lo + ((kf * ln2Parts[1] + entry.minusLog.lo) + q);
    // q's rounding below 2^-78, the truncation below 2^-83, ln 2's parts good to 2^-99 |k|;
    // |ln x| >= 2^-7 here.
    if (settle(s2.hi, lo, 0x1p-76L + std::fabs(s2.hi) * 0x1p-96L, result)) return result;
    return fromSoft(softLog(toSoft(x)));
}

namespace {
// ----- sin and cos --------------------------------------------------------------------
// sin and cos of c + u, c = j/64 from the table and |u| <= 1/128 (about), from the series
// of u. Below 8 the argument itself is split so (the table reaches 512/64 and t = a - c
// is exact); beyond, a multiple of pi/2 is taken off first and r in [0, pi/4] is split.
// The series' coefficients; those of t^7, t^9 and of t^6, t^8, t^10 as doubles, whose
// rounding moves their terms by less than 2^-104.
constexpr LD sinSeries[] = {-1.0L / 6, 1.0L / 120};
constexpr double sinSeriesHigh[] = {0, 0, -1.0 / 5040, 1.0 / 362880};
constexpr LD cosSeries[] = {-1.0L / 2, 1.0L / 24};
constexpr double cosSeriesHigh[] = {0, 0, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800};

// |x| = k pi/2 + r.hi + r.lo, |r| <= pi/4 (about), for pi/4 < |x| < 2^21; the error of r
// stays below 2^-118 (pi/2 to 190 bits, the rounded last part and the sums).
inline Pair reduceQuarterTurns(LD a, long& k) {
    const LD kf = nearestInteger(a * 0xa.2f9836e4e44152ap-4L);  // 2/pi
    k = static_cast<long>(kf);
    const Pair t1 = twoSum(a - kf * halfPiParts[0], -(kf * halfPiParts[1]));  // products exact
    const Pair t2 = twoSum(t1.hi, -(kf * halfPiParts[2]));
    return twoSum(t2.hi, (t1.lo + t2.lo) - kf * halfPiParts[3]);
}

// sin (cosine false) or cos (cosine true) of c + t + tl, c = j/64, |t| <= 1/128, |tl|
// below 2^-60 |t|, in the interval hi + lo +- err.
template <bool cosine>
inline LD sinOrCosNear(int j, LD t, LD tl, LD& lo, LD& err) {
    const TrigEntry& e = trigTable[j];
    const LD t2 = t * t, t4 = t2 * t2;
    // sin t - t and cos t - 1, the polynomials evaluated in halves to shorten the chain
    const LD st = (t * t2) * ((sinSeries[0] + t2 * sinSeries[1]) + t4 * (sinSeriesHigh[2] + t2 * sinSeriesHigh[3]));
    const LD ct = t2 * ((cosSeries[0] + t2 * cosSeries[1]) + t4 * ((cosSeriesHigh[2] + t2 * cosSeriesHigh[3]) + t4 * cosSeriesHigh[4]));
    // sin(c + u) = S + C u + C (sin u - u) + S (cos u - 1), cos(c + u) = C - S u - S (sin u - u) + C (cos u - 1)
    // with u = t + tl, to first order in tl.
    Pair s;
    LD size;
    if (cosine) {
        const Pair p = twoProduct(e.sinHi, t);
        s = twoSum(e.cosHi, -p.hi);
        const LD sinPart = e.sinHi * (tl + st), cosPart = e.cosHi * (ct - t * tl);
        lo = s.lo + ((e.cosLo - p.lo) + ((cosPart - sinPart) - e.sinLo * t));
        size = std::fabs(sinPart) + std::fabs(cosPart) + std::fabs(p.lo);
    } else {
        const Pair p = twoProduct(e.cosHi, t);
        s = twoSum(e.sinHi, p.hi);
        const LD sinPart = e.cosHi * (tl + st), cosPart = e.sinHi * (ct - t * tl);
        lo = s.lo + ((e.sinLo + p.lo) + ((sinPart + cosPart) + e.cosLo * t));
        size = std::fabs(sinPart) + std::fabs(cosPart) + std::fabs(p.lo);
    }
    // The series' roundings and the sums of the small parts stay below 2^-59 of their
    // size (the table's tails are below 2^-63 of it too); the neglected tl t^2 and the
    // series' truncations below 2^-13 |tl| + 2^-100; the table below 2^-116.
    err = size * 0x1p-59L + std::fabs(tl) * 0x1p-13L + 0x1p-99L;
    return s.hi;
}

template <bool cosine>
LD sinOrCos(LD x) {
    const LD a = std::fabs(x);
    LD hi, lo, err, result;
    bool negative = !cosine && x < 0;
    if (a < 8.0L) {
        if (a < 0x1p-40L) return cosine ? 1.0L : x;  // within a quarter unit of x or 1
        {
            // First in double arithmetic, which the processor runs on more units than the
            // x87 (shared with the software functions); when that leaves the rounding
            // open, in x87 arithmetic.
            const double head = static_cast<double>(a);
            const double tail = static_cast<double>(a - head);  // exact: 11 bits
            double bound;
            const soft_detail::DoubleSum v = soft_detail::sinOrCosInDoubles(head, tail, cosine, bound);
            if (settle(v.first, v.second, bound, result)) return negative ? -result : result;
        }
        const LD jf = nearestInteger(a * 64.0L);
        const LD t = a - jf * 0x1p-6L;  // exact
        hi = sinOrCosNear<cosine>(static_cast<int>(jf), t, 0, lo, err);
    } else {
        if (!(a < 0x1p21L)) return fromSoft(cosine ? softCos(toSoft(x)) : softSin(toSoft(x)));
        long k = 0;
        Pair r = reduceQuarterTurns(a, k);
        const int turn = static_cast<int>((cosine ? k + 1 : k) & 3);
        if (turn & 2) negative = !negative;
        if (r.hi < 0) {
            r = {-r.hi, -r.lo};
            if (!(turn & 1)) negative = !negative;  // sin is odd, cos even
        }
        const int j = static_cast<int>(r.hi * 64.0L + 0.5L);
        const LD t = r.hi - static_cast<LD>(j) * 0x1p-6L;  // exact
        hi = (turn & 1) ? sinOrCosNear<true>(j, t, r.lo, lo, err) : sinOrCosNear<false>(j, t, r.lo, lo, err);
        err += 0x1p-118L;
    }
    if (!settle(hi, lo, err, result)) return fromSoft(cosine ? softCos(toSoft(x)) : softSin(toSoft(x)));
    return negative ? -result : result;
}

}  // namespace

long double x87Sin(long double x) { return sinOrCos<false>(x); }
long double x87Cos(long double x) { return sinOrCos<true>(x); }
#endif
