#include "runtime/SoftExtended.h"

#include <array>
#include <bit>
#include <cmath>
#include <string_view>
#include <vector>

// The transcendental functions work in double-double arithmetic (an unevaluated sum of
// two doubles, about 106 bits) and round the sum once to the extended format. The
// error-free transformations below rely on every double operation being rounded on
// its own: a * b + c must never become one fused operation (as compilers for ARM64
// would otherwise make it), whatever the build's flags.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace {

using U128 = unsigned __int128;

// ----- double-double arithmetic ----------------------------------------------------

struct DD {
    double hi = 0, lo = 0;
};

inline DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
inline DD quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}
inline DD split(double a) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}
inline DD twoProd(double a, double b) {
    const double p = a * b;
    const DD sa = split(a), sb = split(b);
    return {p, ((sa.hi * sb.hi - p) + sa.hi * sb.lo + sa.lo * sb.hi) + sa.lo * sb.lo};
}
inline DD operator+(DD a, DD b) {
    DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return quickTwoSum(s.hi, s.lo);
}
inline DD operator-(DD a) { return {-a.hi, -a.lo}; }
inline DD operator-(DD a, DD b) { return a + (-b); }
inline DD operator*(DD a, DD b) {
    DD p = twoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}
inline DD operator*(DD a, double b) {
    DD p = twoProd(a.hi, b);
    p.lo += a.lo * b;
    return quickTwoSum(p.hi, p.lo);
}
inline DD operator/(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = a - b * q1;
    const double q2 = r.hi / b.hi;
    r = r - b * q2;
    const double q3 = r.hi / b.hi;
    DD q = quickTwoSum(q1, q2);
    return q + DD{q3, 0};
}
inline DD ldexpDD(DD a, int e) { return {std::ldexp(a.hi, e), std::ldexp(a.lo, e)}; }

// The exact value of a finite SoftExtended within double's range as a double-double.
DD toDD(SoftExtended v) {
    const double hi = static_cast<double>(v);
    return {hi, static_cast<double>(v - SoftExtended(hi))};
}

// (a.hi + a.lo) * 2^scale rounded once to the extended format.
SoftExtended fromDD(DD a, int scale) {
    if (a.hi == 0) return SoftExtended(a.hi);
    const bool negative = a.hi < 0;
    int eh = 0, el = 0;
    const double fh = std::frexp(std::fabs(a.hi), &eh);
    const std::uint64_t mh = static_cast<std::uint64_t>(std::ldexp(fh, 53));  // value mh * 2^(eh - 53)
    U128 sum = static_cast<U128>(mh) << 70;                                     // weight 2^(eh - 123)
    if (a.lo != 0) {
        const double fl = std::frexp(std::fabs(a.lo), &el);
        const std::uint64_t ml = static_cast<std::uint64_t>(std::ldexp(fl, 53));
        const int shift = (el - 53) - (eh - 123);
        U128 part = 0;
        bool inexact = false;
        if (shift >= 0) {
            part = static_cast<U128>(ml) << shift;
        } else if (shift > -128) {
            part = static_cast<U128>(ml) >> -shift;
            inexact = (static_cast<U128>(ml) << (128 + shift)) != 0;
        } else {
            inexact = true;
        }
        if ((a.lo < 0) == negative) {
            sum += part;
            if (inexact) sum |= 1;
        } else {
            sum -= part;
            if (inexact) sum = (sum - 1) | 1;
        }
    }
    const int top = 127 - soft_detail::countlZero128(sum);  // the highest set bit
    const U128 normalized = sum << (127 - top);
    // value = normalized * 2^(eh - 123 - (127 - top)); the format's exponent is that + 127 + bias.
    return SoftExtended::round(negative, eh - 123 + top + SoftExtended::bias + scale, normalized);
}

// ----- constants -------------------------------------------------------------------

// ln 2 as a 38-bit head (k * head is exact for every k here) and two more parts.
constexpr double ln2Head = 0.6931471805582987;
constexpr double ln2Mid = 1.6465949582897082e-12;
constexpr double ln2Tail = -1.0077949135905144e-28;
constexpr DD ln2 = {0.6931471805599453, 2.3190468138462996e-17};
constexpr DD halfPi = {1.5707963267948966, 6.123233995736766e-17};
constexpr double sqrtTwo = 1.4142135623730951;

constexpr std::uint64_t twoOverPiBits[] = {
#include "runtime/TwoOverPi.inc"
};
constexpr int twoOverPiWords = sizeof twoOverPiBits / sizeof twoOverPiBits[0];

struct Coefficients {
    std::array<DD, 10> inverseFactorial{};  // 1/n!
    std::array<DD, 24> inverseOdd{};        // 1/(2n+1)
    std::array<DD, 32> alternatingFactorial{};  // (-1)^n / n!
    Coefficients() {
        double factorial = 1;
        for (int n = 0; n < 32; ++n) {
            if (n > 0) factorial *= n;  // exact up to 22!, then rounded (beyond double's use)
            DD f{factorial, 0};
            if (n > 22) {
                // n! = 22! * 23 * ... * n in double-double.
                f = DD{1124000727777607680000.0, 0};
                for (int k = 23; k <= n; ++k) f = f * static_cast<double>(k);
            }
            const DD inv = DD{1, 0} / f;
            if (n < 10) inverseFactorial[n] = inv;
            alternatingFactorial[n] = (n / 2) % 2 ? -inv : inv;
        }
        for (int n = 0; n < 24; ++n) inverseOdd[n] = DD{1, 0} / DD{2.0 * n + 1, 0};
    }
};
const Coefficients& coefficients() {
    static const Coefficients c;
    return c;
}

// ----- the functions -------------------------------------------------------------------

SoftExtended quietNaN(SoftExtended v) {
    return SoftExtended::fromBits(v.signExponent(), v.significand() | SoftExtended::quietBit);
}

// e^r - 1 for |r| <= 0.35: Taylor series of r / 2^10, then ten doublings through
// (1 + u)^2 - 1 = 2u + u^2, which keep the error relative to u.
DD expMinusOne(DD r) {
    const Coefficients& c = coefficients();
    const DD s = ldexpDD(r, -10);
    DD p = c.inverseFactorial[9];
    for (int n = 8; n >= 1; --n) p = p * s + c.inverseFactorial[n];
    DD u = p * s;
    for (int i = 0; i < 10; ++i) u = ldexpDD(u, 1) + u * u;
    return u;
}

// The 2/pi reduction of |x| >= pi/4 (any magnitude): the quadrant and the remainder
// in [-pi/4, pi/4] to double-double precision.
DD reduceQuarterTurns(SoftExtended x, int& quadrant) {
    const std::uint64_t m = x.significand();
    const int e = x.biasedExponent() - SoftExtended::bias - 63;  // |x| = m * 2^e
    // Words of 2/pi whose products with m are multiples of 4 are left out.
    const int first = e >= 2 ? (e - 2) / 64 : 0;
    std::array<std::uint64_t, 6> product{};  // m * (5 words of 2/pi), least significant first
    std::uint64_t carry = 0;
    for (int k = 4; k >= 0; --k) {
        const int index = first + k;
        const std::uint64_t word = index < twoOverPiWords ? twoOverPiBits[index] : 0;
        const U128 p = static_cast<U128>(m) * word + carry;
        product[4 - k] = static_cast<std::uint64_t>(p);
        carry = static_cast<std::uint64_t>(p >> 64);
    }
    product[5] = carry;
    // value = product * 2^(e - 64 (first + 5)): bit `point` is the units bit.
    const int point = 64 * (first + 5) - e;
    auto bit = [&](int i) -> unsigned {
        if (i < 0 || i >= 384) return 0;
        return (product[i / 64] >> (i % 64)) & 1;
    };
    quadrant = static_cast<int>(bit(point) | (bit(point + 1) << 1));
    // The 256 fraction bits below the point, most significant first in words.
    std::array<std::uint64_t, 4> f{};
    for (int w = 0; w < 4; ++w) {
        std::uint64_t word = 0;
        for (int b = 0; b < 64; ++b) word = (word << 1) | bit(point - 1 - 64 * w - b);
        f[w] = word;
    }
    bool negative = false;
    if (f[0] >> 63) {  // past one half: the next quadrant, less the rest
        ++quadrant;
        negative = true;
        std::uint64_t borrowIn = 1;  // 2^256 - f
        for (int w = 3; w >= 0; --w) {
            const std::uint64_t v = ~f[w] + borrowIn;
            borrowIn = (borrowIn && v == 0) ? 1 : 0;
            f[w] = v;
        }
    }
    quadrant &= 3;
    int zeros = 0;
    int lead = 0;
    while (lead < 4 && f[lead] == 0) ++lead, zeros += 64;
    if (lead == 4) return {0, 0};
    const int shift = std::countl_zero(f[lead]);
    zeros += shift;
    auto wordAt = [&](int i) { return i < 4 ? f[i] : 0; };
    std::uint64_t top = wordAt(lead), next = wordAt(lead + 1), after = wordAt(lead + 2);
    if (shift) {
        top = (top << shift) | (next >> (64 - shift));
        next = (next << shift) | (after >> (64 - shift));
    }
    // The top 53 bits exactly, and the next 75 rounded: 106 bits of the fraction.
    const std::uint64_t head = top & ~((std::uint64_t(1) << 11) - 1);
    const U128 rest = (static_cast<U128>(top - head) << 64) | next;
    const double hi = static_cast<double>(head);
    DD fraction = quickTwoSum(std::ldexp(hi, -64 - zeros), std::ldexp(static_cast<double>(rest), -128 - zeros));
    DD r = fraction * halfPi;
    return negative ? -r : r;
}

DD sinSeries(DD r) {  // |r| <= pi/4
    const Coefficients& c = coefficients();
    const DD r2 = r * r;
    double tail = c.alternatingFactorial[31].hi;
    for (int n = 29; n >= 19; n -= 2) tail = tail * r2.hi + c.alternatingFactorial[n].hi;
    DD p{tail, 0};
    for (int n = 17; n >= 1; n -= 2) p = p * r2 + c.alternatingFactorial[n];
    return p * r;
}
DD cosSeries(DD r) {
    const Coefficients& c = coefficients();
    const DD r2 = r * r;
    double tail = c.alternatingFactorial[30].hi;
    for (int n = 28; n >= 18; n -= 2) tail = tail * r2.hi + c.alternatingFactorial[n].hi;
    DD p{tail, 0};
    for (int n = 16; n >= 0; n -= 2) p = p * r2 + c.alternatingFactorial[n];
    return p;
}

SoftExtended carefulSinOrCos(SoftExtended x, bool cosine) {
    if (x.isNaN()) return quietNaN(x);
    if (x.isInf()) return SoftExtended::indefinite();
    const SoftExtended a = x.signBit() ? -x : x;
    if (a.biasedExponent() < SoftExtended::bias - 40) {  // |x| < 2^-40
        if (cosine) return SoftExtended(1);
        return x;
    }
    int quadrant = 0;
    DD r;
    constexpr SoftExtended quarterPi = SoftExtended::fromBits(SoftExtended::bias - 1, 0xC90FDAA22168C234ULL);
    if (a < quarterPi) {
        r = toDD(a);
    } else {
        r = reduceQuarterTurns(a, quadrant);
    }
    const int turn = cosine ? (quadrant + 1) & 3 : quadrant;  // cos x = sin(x + pi/2)
    DD v = (turn & 1) ? cosSeries(r) : sinSeries(r);
    if (turn & 2) v = -v;
    if (!cosine && x.signBit()) v = -v;
    if (v.hi == 0) return SoftExtended();
    return fromDD(v, 0);
}


// ----- the fast paths ------------------------------------------------------------------
//
// In front of the evaluations above, which always round correctly but work through
// 128-bit integers (library calls in WebAssembly), sin, cos, exp and ln have a fast
// evaluation in double-double arithmetic over tables, with an error bound proven below
// for each. When every number within that bound of the result rounds to the same value
// of the format, that value is the correctly rounded result and is built directly from
// the double-double; otherwise the careful evaluation decides. Both are correctly
// rounded, so the fast path changes no result.
//
// Error bounds of the double-double steps (u = 2^-53, inputs with |lo| <= half a unit of
// hi, every operation rounded on its own): a + b (both double-double) is within 3u^2
// |a + b| of the sum, a * b within 8u^2 |a b|, a * b with b a double within 3u^2 |a b|;
// in what follows each is taken as 2^-103 for a sum and 2^-102 for a product. The sums
// below of a small term to a larger one (|b| <= |a| / 2, so no cancellation) take the
// shorter forms here, within 5u^2 |a + b| of the sum.

// a^2: the head's square exactly, twice the cross term rounded (within 6u^2 of a^2).
inline DD square(DD a) {
    DD p = twoProd(a.hi, a.hi);
    p.lo += 2 * a.hi * a.lo;
    return quickTwoSum(p.hi, p.lo);
}
// a + b for |b.hi| <= |a.hi| / 2.
inline DD addSmaller(DD a, DD b) {
    DD s = quickTwoSum(a.hi, b.hi);
    s.lo += a.lo + b.lo;
    return quickTwoSum(s.hi, s.lo);
}
// a + b for |b| <= |a.hi| / 2.
inline DD addSmaller(DD a, double b) {
    DD s = quickTwoSum(a.hi, b);
    s.lo += a.lo;
    return quickTwoSum(s.hi, s.lo);
}

struct TrigPair {
    DD sin, cos;
};
struct LogPair {
    double c;
    DD minusLog;
};

#include "runtime/SoftElementaryTables.inc"

// 2^e as a double, -1022 <= e <= 1023.
inline double powerOfTwo(int e) { return __builtin_bit_cast(double, static_cast<std::uint64_t>(e + 1023) << 52); }

// The value hi + lo (|lo| at most half a unit of hi), known to lie within err of the
// exact result f, times 2^scale: the format's rounding of f * 2^scale when every number
// within err of hi + lo rounds to the same value, else false. Results out of the normal
// range are left to the careful evaluation too.
bool roundDecided(double hi, double lo, double err, int scale, SoftExtended& out) {
    if (!(hi != 0) || !(err < 0x1p-20 * std::fabs(hi))) return false;
    const bool negative = hi < 0;
    if (negative) {
        hi = -hi;
        lo = -lo;
    }
    const std::uint64_t bits = __builtin_bit_cast(std::uint64_t, hi);
    const int e = static_cast<int>(bits >> 52) - 1023;  // hi = M 2^(e - 52), 2^52 <= M < 2^53
    if (e < -900 || e > 900) return false;
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    // The unit: the last place of a 64-bit significand in hi's binade, 2^(e - 63), or half
    // of it when hi is a power of two and the value lies below it.
    const bool below = fraction == 0 && lo < 0;
    const int unitExponent = below ? e - 64 : e - 63;
    // lo and err in units (exact scalings): |f| <= 2^11. n is f's nearest integer and d
    // the rest, |d| <= 1/2; f + err rounds to n units when |d| + err < 1/2 in units.
    const double f = lo * powerOfTwo(-unitExponent);
    const double n = (f + 0x1.8p52) - 0x1.8p52;
    const double d = f - n;
    const double units = err * powerOfTwo(-unitExponent);
    if (!(std::fabs(d) + units < 0.5)) return false;
    const std::int64_t k = static_cast<std::int64_t>(n);
    std::uint64_t significand;
    int exponent = e;
    if (below) {
        // hi is 2^64 units: the result 2^64 + k units (k < 0) in the binade under hi, or hi.
        if (k == 0) {
            significand = SoftExtended::integerBit;
        } else {
            significand = static_cast<std::uint64_t>(k);  // 2^64 + k
            exponent = e - 1;
        }
    } else {
        significand = ((fraction | (std::uint64_t(1) << 52)) << 11) + static_cast<std::uint64_t>(k);
        // At a power of two the numbers below it have half units: they round to it only
        // within a quarter of a unit.
        if (significand == SoftExtended::integerBit && !(d - units > -0.25)) return false;
    }
    exponent += SoftExtended::bias + scale;
    if (exponent <= 0 || exponent >= SoftExtended::maxExponent) return false;
    out = SoftExtended::fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent), significand);
    return true;
}

// ----- sin and cos below 8 -------------------------------------------------------------
//
// The first try, in plain double arithmetic, shared with the x87 build (see SoftExtended.h).
// With c = j/64 nearest to a = hi + lo and u = a - c (|u| <= 2^-7), A, B = sin c, cos c
// for sin and cos c, -sin c for cos:
//   v = A cos u + B sin u = A + B u + B (sin u - u) + A (cos u - 1).
// A + B uh - A uh^2/2 is summed exactly (three exact products, two exact sums); the rest:
//   sin u - u = -u^3/6 + ... + u^9/9! (dropped: below 2^-102 |u|), with u^3 from uh^2 uh
//   and the first-order shares of uh^2's tail and of ul: good to 3.5 2^-53 of its size;
//   cos u - 1 + uh^2/2, below 2^-32.6, good to 2^-84 (u^4 from uh^4: 2^-82.6);
//   A's tail, B's tail times uh, B times ul, A's tail times -uh^2/2, the sums' tails.
// B (sin u - u), the largest of these (2^-23.6 at most), brings 2^-51.2 of its size from
// its evaluation, 2^-53 from the product and 2^-53 from its addition; everything else
// (the cos part, the truncations, the table, the neglected products of two tails)
// stays below 2^-81.5 (|A| + |u|). Hence err = 2^-49 |B (sin u - u)| + 2^-80 (|A| + |u|),
// relative for small arguments (j = 0, A = 0 for sin) as for the others.
// A 64-bit significand m times scale as two doubles: the top 53 bits and the low 11,
// both exact.
inline DD significandInDoubles(std::uint64_t m, double scale) {
    return {static_cast<double>(m & ~std::uint64_t(0x7FF)) * scale, static_cast<double>(m & 0x7FF) * scale};
}

template <bool fused>
inline DD exactProduct(double a, double b) {
    if constexpr (fused) {
        const double p = a * b;
        return {p, __builtin_fma(a, b, -p)};
    } else {
        return twoProd(a, b);
    }
}

template <bool fused>
[[gnu::always_inline]] inline soft_detail::DoubleSum sinOrCosInDoubles(double hi, double lo, bool cosine, double& err) {
    const double jf = (hi * 64.0 + 0x1.8p52) - 0x1.8p52;  // the nearest integer; hi * 64 is exact
    const TrigPair& e = softTrigTable[static_cast<int>(jf)];
    const double ah = cosine ? e.cos.hi : e.sin.hi, al = cosine ? e.cos.lo : e.sin.lo;
    const double bh = cosine ? -e.sin.hi : e.cos.hi, bl = cosine ? -e.sin.lo : e.cos.lo;
    const DD u = twoSum(hi - jf * 0x1p-6, lo);  // the difference is exact (Sterbenz)
    const DD p = exactProduct<fused>(bh, u.hi);
    const DD z = exactProduct<fused>(u.hi, u.hi);
    const DD q = exactProduct<fused>(ah, -0.5 * z.hi);
    const DD s1 = twoSum(ah, p.hi);
    const DD s2 = twoSum(s1.hi, q.hi);
    const double zh = z.hi;
    const double cosRest = (-0.5 * z.lo - u.hi * u.lo) + (zh * zh) * (1.0 / 24 + zh * (-1.0 / 720 + zh * (1.0 / 40320)));
    const double sinRest = (zh * u.hi) * (-1.0 / 6 + zh * (1.0 / 120 + zh * (-1.0 / 5040 + zh * (1.0 / 362880)))) -
                           (z.lo * u.hi * (1.0 / 6) + zh * u.lo * 0.5);
    const double bSin = bh * sinRest;
    const double small = ((s1.lo + s2.lo) + (p.lo + q.lo)) + ((al + bl * u.hi) + (bh * u.lo + al * (-0.5 * zh)));
    err = std::fabs(bSin) * 0x1p-49 + (std::fabs(ah) + std::fabs(u.hi)) * 0x1p-80;
    const DD v = twoSum(s2.hi, (small + ah * cosRest) + bSin);  // exact: the second within half a unit
    return {v.hi, v.lo};
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("fma")]] soft_detail::DoubleSum sinOrCosInDoublesFused(double hi, double lo, bool cosine, double& err) {
    return sinOrCosInDoubles<true>(hi, lo, cosine, err);
}
// Read once at start; a call before then (from another file's start-up) sees false and
// takes the halves, which give the same bits.
bool fusedMultiplyAddHere() {
    __builtin_cpu_init();  // the feature bits, should this run before the library fills them
    return __builtin_cpu_supports("fma");
}
const bool hasFusedMultiplyAdd = fusedMultiplyAddHere();
#endif

// The double-double evaluation behind it:
//
// |x| = j/64 + t, |t| <= 2^-7 (1 + 2^-40), t exact as a double-double: with S, C the sine
// and cosine of j/64 from the table,
//   sin |x| = S cos t + C sin t,   cos |x| = C cos t - S sin t.
//
// sin t = t + t z (-1/6 + z p), z = t^2, p = 1/120 - z/5040 + z^2/9! - z^3/11! (doubles):
//   the terms left out are below t^13/13! <= 2^-116 |t|. z is within 2^-102 of t^2
//   relatively (t's head squared exactly, twice the cross term rounded). z p <= 2^-20.9
//   has the rounding errors of its doubles and constants, at most 6u relatively:
//   2^-71.3. With -1/6 and times t z (|t z P| <= 2^-23.6 with t^3 within 2^-101 of
//   its value): 2^-85.3 |t| (the products' own errors below 2^-120 |t|); plus t: U
//   within 2^-85.2 |t| of sin t.
// cos t = 1 + z (-1/2 + z w), w = 1/24 - z/720 + z^2/8! - z^3/10! (doubles): the terms
//   left out are below 2^-112. z w <= 2^-18.6 is good to 6u relatively, 2^-69.0; plus
//   -1/2 and times z (|z Q| <= 2^-15): 2^-83.0 + 2^-102 2^-15; plus 1: V within 2^-83
//   of cos t.
// S and C are within 2^-106 of the true values relatively. The products S V and C U are
// then within 2^-102 of their size and the errors above, 2^-82.9 (|S| + |C| |t|)
// together, their sum or difference within 2^-103 of the result, which is at most
// |S| + |C| |t| (or |C| + |S| |t|): the result is within 2^-82.8 (|S| + |C| |t|).
// The bound used, 2^-81 (|S.hi| + |C.hi| |t.hi|), is above that. For j = 0 (S = 0,
// C = 1) it is relative to t, so small arguments are decided too.
constexpr DD sixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};

bool quickSinOrCos(SoftExtended x, bool cosine, SoftExtended& out, bool firstTry = true) {
    const int e = x.biasedExponent() - SoftExtended::bias;  // |x| = m 2^(e - 63)
    const std::uint64_t m = x.significand();
    if (e < -40 || e > 2 || !(m & SoftExtended::integerBit)) return false;
    const DD a = significandInDoubles(m, powerOfTwo(e - 63));  // |x| = ah + al
    const double ah = a.hi, al = a.lo;
    if (firstTry) {
        double err;
        const soft_detail::DoubleSum first = soft_detail::sinOrCosInDoubles(ah, al, cosine, err);
        const bool flip = !cosine && x.signBit();
        if (roundDecided(flip ? -first.first : first.first, flip ? -first.second : first.second, err, 0, out))
            return true;
    }
    // j: 64 ah rounded to an integer, 0 ... 512 (64 ah and its fraction are exact).
    const double scaled = ah * 64.0;
    int j = static_cast<int>(scaled);
    if (scaled - j >= 0.5) ++j;
    // ah - j/64 is exact: both are multiples of ah's last place, and |ah - j/64| <= 2^-7
    // is below 2^53 of those (j = 0 when ah < 2^-7). It is 0 or larger than al, so the
    // sum is exact as a double-double.
    const DD t = quickTwoSum(ah - j * 0.015625, al);
    const DD z = square(t);
    const double zh = z.hi;
    const double p = 1.0 / 120 + zh * (-1.0 / 5040 + zh * (1.0 / 362880 - zh / 39916800));
    const DD sinT = addSmaller(t, (t * z) * addSmaller(-sixth, zh * p));
    const double w = 1.0 / 24 + zh * (-1.0 / 720 + zh * (1.0 / 40320 - zh / 3628800));
    const DD cosT = addSmaller(DD{1, 0}, z * addSmaller(DD{-0.5, 0}, zh * w));
    const TrigPair& entry = softTrigTable[j];
    DD v;
    double size;
    if (cosine) {
        v = entry.cos * cosT - entry.sin * sinT;
        size = std::fabs(entry.cos.hi) + std::fabs(entry.sin.hi) * std::fabs(t.hi);
    } else {
        v = entry.sin * cosT + entry.cos * sinT;
        size = std::fabs(entry.sin.hi) + std::fabs(entry.cos.hi) * std::fabs(t.hi);
        if (x.signBit()) v = -v;
    }
    return roundDecided(v.hi, v.lo, size * 0x1p-81, 0, out);
}


// ----- exp ---------------------------------------------------------------------------
//
// x = k ln2/128 + r, e^x = 2^(k >> 7) 2^((k & 127)/128) e^r, |r| < 2^-8.5, with 2^(j/128)
// as a double-double T from the table:
//   e^r - 1 = r + r^2 (1/2 + r (1/6 + r q)),  q = 1/24 + r/120 + ... + r^5/9!  (doubles).
// |x| < 2^14, so |k| < 2^22 and |x 128/ln2 - k| <= 1/2 + 2^-29, hence |r| < 2^-8.5.
// r: k times the first part of ln2/128 is exact, and so is x's head less it (both are
// multiples of the head's last place, below 2^53 of them; k = 0 below 2^-9), and less
// the head of k times the second part (an exact product) too, as a double-double h.
// The small parts (h's tail and the product's, below 2^-62; x's tail, below 2^-39; k
// times the third part, below 2^-75) add in doubles with errors below 2^-91; the rest
// of ln2/128 brings 2^-150 |k|: r is within 2^-90.9 of x - k ln 2/128, which makes e^r
// good to 2^-90.9 relatively. The terms left out are below r^10/10! < 2^-106. q is good
// to 6u relatively and its product with r to 7u: 2^-63.3 of r q's size 2^-13.06; times
// |r|^3 < 2^-25.4 that is 2^-88.7. The double-double steps add below 2^-99, T's
// rounding 2^-106, the product T (e^r - 1) and the sum with T 2^-102: the result is
// within 2^-88.2 of e^x relatively; the bound used is 2^-86 of its head.
// x = xh + xl less k ln2/128, within 2^-90.9 of it (above); both tiers take it.
template <bool fused>
inline DD expReduced(double xh, double xl, double kf) {
    const DD p = exactProduct<fused>(kf, softLn2By128[1]);
    const DD h = twoSum(xh - kf * softLn2By128[0], -p.hi);
    return twoSum(h.hi, (h.lo - p.lo) + (xl - kf * softLn2By128[2]));
}

bool quickExp(SoftExtended x, SoftExtended& out, bool firstTry = true) {
    const int e = x.biasedExponent() - SoftExtended::bias;
    const std::uint64_t m = x.significand();
    if (e < -64 || e > 13 || !(m & SoftExtended::integerBit)) return false;
    const double scale = x.signBit() ? -powerOfTwo(e - 63) : powerOfTwo(e - 63);
    const DD xs = significandInDoubles(m, scale);
    const double xh = xs.hi, xl = xs.lo;
    if (firstTry) {
        double err;
        int power;
        const soft_detail::DoubleSum first = soft_detail::expInDoubles(xh, xl, power, err);
        if (roundDecided(first.first, first.second, err, power, out)) return true;
    }
    const double kf = (xh * 0x1.71547652b82fep+7 + 0x1.8p52) - 0x1.8p52;  // x 128/ln 2 to an integer
    const int k = static_cast<int>(kf);
    const DD r = expReduced<false>(xh, xl, kf);
    const double rh = r.hi;
    const double q = 1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040 + rh * (1.0 / 40320 + rh / 362880))));
    const DD u = addSmaller(r, square(r) * addSmaller(DD{0.5, 0}, r * addSmaller(sixth, rh * q)));
    const DD& t = softExpTable[k & 127];
    const DD v = addSmaller(t, t * u);
    return roundDecided(v.hi, v.lo, v.hi * 0x1p-86, k >> 7, out);
}

// ----- ln ------------------------------------------------------------------------------
//
// ln(1 + r) = r + r^2 (-1/2 + r (1/3 + r (-1/4 + r q))) for |r| <= 2^-8.8, q = 1/5 - r/6
// + ... + r^6/11 (doubles; the terms left out are below r^12/12 < 2^-109): q is good to
// 6u and r q (<= 2^-11.1) to 7u, 2^-61.3; times r^4 (<= 2^-35.3): 2^-96.6. The double-
// double steps add below 2^-102 |r|: ln(1 + r) is within 2^-96.5 of the series.
// For |r| <= 2^-12 the same with q = -1/4 + r/5 - ... + r^5/9 (left out: below 2^-108/9
// relatively): r q (<= 2^-14) is good to 2^-64.4, times r^3 <= 2^-24 |r|: within
// 2^-88.4 |r| of ln(1 + r), and the series steps add 2^-100.
constexpr DD third = {0x1.5555555555555p-2, 0x1.5555555555555p-56};

DD lnOnePlus(DD r, bool small) {
    const double rh = r.hi;
    if (small) {
        const double q = -0.25 + rh * (0.2 + rh * (-1.0 / 6 + rh * (1.0 / 7 + rh * (-0.125 + rh / 9))));
        return addSmaller(r, square(r) * addSmaller(DD{-0.5, 0}, r * addSmaller(third, rh * q)));
    }
    const double q = 0.2 + rh * (-1.0 / 6 + rh * (1.0 / 7 + rh * (-0.125 + rh * (1.0 / 9 + rh * (-0.1 + rh / 11)))));
    return addSmaller(r, square(r) * addSmaller(DD{-0.5, 0}, r * addSmaller(third, r * addSmaller(DD{-0.25, 0}, rh * q))));
}

// Within 2^-12 of 1, x = 1 + r with r exact as a double-double and ln x within 2^-88.4
// of the series' value relatively (above), bound 2^-86 of the head. Elsewhere x = 2^k y,
// 1 <= y < 2, and with c from the table for y's first 8 fraction bits (c within 2^-12
// relatively of 1/(1 + (j + 1/2)/256), so |y c - 1| <= 2^-9 + 2^-12 < 2^-8.8),
//   ln x = k ln 2 - ln c + ln(1 + r),  r = y c - 1.
// r is exact: y's head times c is an exact product whose head less 1 is exact; y's tail
// times c is exact (23 bits); y c is a multiple of 2^-75 below 2^-8.8 from 1, so r has
// at most 67 bits and the sums below (whose small parts, multiples of 2^-75 below 2^-60,
// add exactly) keep it whole. k times ln 2's head is exact (|k| < 2^15), k times the
// second part an exact product, the third part's product and ln 2's rest add below
// 2^-130; -ln c is within 2^-106 of its value relatively. The sums add 2^-103 of the
// partial sums, which are below 1.4 for |k| <= 1 and below 3 |ln x| beyond: with
// ln(1 + r)'s 2^-96.5, ln x is within 2^-96.4 + 2^-101.4 |ln x|. Here |ln x| >= 2^-12.1;
// the bound used, 2^-93 + 2^-97 of the head, is above it.
// y c - 1 for y = yh + yl, exactly (above); both tiers take it.
template <bool fused>
inline DD logReduced(double yh, double yl, double c) {
    const DD p = exactProduct<fused>(yh, c);
    const DD r = twoSum(p.hi - 1.0, p.lo);
    const DD s = twoSum(r.hi, yl * c);
    return quickTwoSum(s.hi, r.lo + s.lo);
}

bool quickLog(SoftExtended x, SoftExtended& out, bool firstTry = true) {
    const int k = x.biasedExponent() - SoftExtended::bias;
    const std::uint64_t m = x.significand();
    if (x.signBit() || x.biasedExponent() == 0 || x.biasedExponent() == SoftExtended::maxExponent ||
        !(m & SoftExtended::integerBit))
        return false;
    if (firstTry && (m != SoftExtended::integerBit || k != 0)) {  // ln 1 = +0 exactly, below
        double err;
        const soft_detail::DoubleSum first = soft_detail::logInDoubles(k, m, err);
        if (roundDecided(first.first, first.second, err, 0, out)) return true;
    }
    const DD y = significandInDoubles(m, 0x1p-63);  // y = m 2^-63
    const double yh = y.hi, yl = y.lo;
    if (k == 0 || k == -1) {
        // x - 1 = (yh 2^k - 1) + yl 2^k: the first difference is exact (Sterbenz).
        const double scale = k == 0 ? 1.0 : 0.5;
        const DD r = twoSum(yh * scale - 1.0, yl * scale);
        if (std::fabs(r.hi) <= 0x1p-12) {
            if (r.hi == 0) return false;
            const DD v = lnOnePlus(r, true);
            return roundDecided(v.hi, v.lo, std::fabs(v.hi) * 0x1p-86, 0, out);
        }
    }
    const LogPair& entry = softLogTable[(m >> 55) & 255];
    const DD r = logReduced<false>(yh, yl, entry.c);
    DD base = entry.minusLog;  // k ln 2 - ln c, formed beside the series
    if (k != 0) {
        const double kf = k;
        base = addSmaller(DD{kf * softLn2[0], 0}, twoProd(kf, softLn2[1])) + addSmaller(base, kf * softLn2[2]);
    }
    const DD v = base + lnOnePlus(r, false);
    return roundDecided(v.hi, v.lo, 0x1p-93 + std::fabs(v.hi) * 0x1p-97, 0, out);
}

// ----- exp and ln in double arithmetic: the first tries --------------------------------
//
// As sinOrCosInDoubles: three exact products and exact sums carry the leading terms, the
// rest is evaluated in doubles, the result comes with a bound, and the x87 build shares
// them (see SoftExtended.h).
//
// exp: x = xh + xl = k ln2/128 + r, |r| < 2^-8.5, r within 2^-90.9 of its value
// (expReduced), T = 2^((k & 127)/128) = Th + Tl from the table.
//   T e^r = T + Th rh + Th rh^2/2 + T (r^3/6 + ... + r^8/8!) + (the products with Tl, rl).
// Th + Th rh + Th rh^2/2 is summed exactly; the cubic part (below 2^-27.1 with T < 2)
// brings 2^-51.2 of its size from its evaluation, 2^-53 from its product with Th and
// 2^-53 from its addition; the rest (r's error, r^9/9!, T's and r's tails, the sums of
// the small parts) stays below 2^-90.3 T. Hence err = 2^-49 |Th cubic| + 2^-90 Th, about 2^-77 of the
// result at most (e^r > 1/2). The result is e^x / 2^(k >> 7).
template <bool fused>
[[gnu::always_inline]] inline soft_detail::DoubleSum expInDoubles(double xh, double xl, int& scale, double& err) {
    const double kf = (xh * 0x1.71547652b82fep+7 + 0x1.8p52) - 0x1.8p52;  // x 128/ln 2 to an integer
    const int k = static_cast<int>(kf);
    const DD r = expReduced<fused>(xh, xl, kf);
    const DD& t = softExpTable[k & 127];
    const double rh = r.hi;
    const DD p = exactProduct<fused>(t.hi, rh);
    const DD z = exactProduct<fused>(rh, rh);
    const DD q = exactProduct<fused>(t.hi, 0.5 * z.hi);
    const DD s1 = twoSum(t.hi, p.hi);
    const DD s2 = twoSum(s1.hi, q.hi);
    const double zh = z.hi;
    const double cubic =
        (zh * rh) * (1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040 + rh * (1.0 / 40320))))));
    const double tCubic = t.hi * cubic;
    const double small = ((s1.lo + s2.lo) + (p.lo + q.lo)) +
                         ((t.lo + t.hi * r.lo) + (t.lo * rh + t.hi * (0.5 * z.lo + rh * r.lo) + t.lo * (0.5 * zh)));
    err = std::fabs(tCubic) * 0x1p-49 + t.hi * 0x1p-90;
    scale = k >> 7;
    const DD v = twoSum(s2.hi, small + tCubic);
    return {v.hi, v.lo};
}

// ln: x = 2^k y, y = yh + yl; within 2^-12 of 1, r = x - 1 exactly and ln x = ln(1 + r);
// elsewhere r = y c - 1 exactly (logReduced) and ln x = k ln 2 - ln c + ln(1 + r),
// |r| < 2^-8.8. ln(1 + r) = rh - rh^2/2 + (rl - rh rl) + r^3/3 - ... - r^12/12 (dropped:
// below 2^-109 |r|). k ln2's head (exact), -ln c's head, rh and -rh^2/2 (an exact product
// halved) are summed exactly, and k times ln 2's second part (an exact product) too. The
// cubic part (below 2^-27.9 |r|... 2^-28) brings 2^-51.2 of its size from its evaluation
// and 2^-53 from its addition; the rest (the tails, k ln 2's third part, the sums of the
// small parts) stays below 2^-95 of the exactly summed terms' sizes. Hence err = 2^-49
// |cubic| + 2^-92 (|k ln 2| + |ln c| + |r|); |ln x| >= 2^-12.1 away from 1, and near 1
// the bound is relative to r.
template <bool fused>
[[gnu::always_inline]] inline soft_detail::DoubleSum logInDoubles(int k, std::uint64_t m, double& err) {
    const DD y = significandInDoubles(m, 0x1p-63);
    const double yh = y.hi, yl = y.lo;
    DD r;
    double kHead = 0, cHead = 0, kMiddle = 0, kRest = 0, cTail = 0;
    DD kSecond{0, 0};
    bool nearOne = false;
    if (k == 0 || k == -1) {
        const double half = k == 0 ? 1.0 : 0.5;
        r = twoSum(yh * half - 1.0, yl * half);  // the difference is exact (Sterbenz)
        nearOne = std::fabs(r.hi) <= 0x1p-12;
    }
    if (!nearOne) {
        const LogPair& entry = softLogTable[(m >> 55) & 255];
        r = logReduced<fused>(yh, yl, entry.c);
        const double kf = k;
        kHead = kf * softLn2[0];
        kSecond = exactProduct<fused>(kf, softLn2[1]);
        kRest = kf * softLn2[2];
        cHead = entry.minusLog.hi;
        cTail = entry.minusLog.lo;
        kMiddle = kSecond.hi;
    }
    const double rh = r.hi;
    const DD z = exactProduct<fused>(rh, rh);
    const DD s1 = twoSum(kHead, cHead);
    const DD s2 = twoSum(s1.hi, kMiddle);
    const DD s3 = twoSum(s2.hi, rh);
    const DD s4 = twoSum(s3.hi, -0.5 * z.hi);
    const double cubic =
        (z.hi * rh) *
        (1.0 / 3 + rh * (-0.25 + rh * (0.2 + rh * (-1.0 / 6 + rh * (1.0 / 7 + rh * (-0.125 + rh * (1.0 / 9 + rh * (-0.1 + rh * (1.0 / 11 - rh / 12)))))))));
    const double small = ((s1.lo + s2.lo) + (s3.lo + s4.lo)) +
                         ((kSecond.lo + cTail) + (kRest + (r.lo - rh * r.lo - 0.5 * z.lo)));
    err = std::fabs(cubic) * 0x1p-49 + (std::fabs(kHead) + std::fabs(cHead) + std::fabs(rh)) * 0x1p-92;
    const DD v = twoSum(s4.hi, small + cubic);
    return {v.hi, v.lo};
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("fma")]] soft_detail::DoubleSum expInDoublesFused(double xh, double xl, int& scale, double& err) {
    return expInDoubles<true>(xh, xl, scale, err);
}
[[gnu::target("fma")]] soft_detail::DoubleSum logInDoublesFused(int k, std::uint64_t m, double& err) {
    return logInDoubles<true>(k, m, err);
}
#endif

// ----- ln near 1 in fixed point ---------------------------------------------------------

// A fraction of 256 bits: the value words * 2^-256, words[0] the least significant.
using Fixed = std::array<std::uint64_t, 4>;

void addTo(Fixed& a, const Fixed& b) {
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t s = a[i] + b[i];
        const std::uint64_t out = s + carry;
        carry = (s < a[i] || out < s) ? 1 : 0;
        a[i] = out;
    }
}
void subtractFrom(Fixed& a, const Fixed& b) {  // a >= b
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t d = a[i] - b[i];
        const std::uint64_t out = d - borrow;
        borrow = (a[i] < b[i] || d < borrow) ? 1 : 0;
        a[i] = out;
    }
}
// floor(v * factor / 2^64); v * factor / 2^64 < 2^256.
Fixed timesOver2To64(const Fixed& v, std::uint64_t factor) {
    Fixed out{};
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        const U128 p = soft_detail::product64(v[i], factor) + carry;
        if (i > 0) out[i - 1] = static_cast<std::uint64_t>(p);
        carry = soft_detail::high64(p);
    }
    out[3] = carry;
    return out;
}
// floor(v / divisor), 32 bits at a time so that every division is of 64-bit integers.
Fixed dividedBy(Fixed v, std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (int i = 3; i >= 0; --i) {
        const std::uint64_t high = (rest << 32) | (v[i] >> 32);
        rest = high % divisor;
        const std::uint64_t low = (rest << 32) | (v[i] & 0xFFFFFFFFu);
        rest = low % divisor;
        v[i] = ((high / divisor) << 32) | (low / divisor);
    }
    return v;
}
bool isZero(const Fixed& v) { return (v[0] | v[1] | v[2] | v[3]) == 0; }

// ln(1 + r) for r = a 2^-64 (negative: r = -a 2^-64), 0 < a < 2^32, correctly rounded.
//
// The series r - r^2/2 + r^3/3 - ... in fixed point with 256 fraction bits. The powers
// P_k = a^k 2^(256 - 64k) follow from P_(k+1) = floor(P_k a / 2^64): exact up to k = 4,
// then short of the true value by less than 1 + 2^-32 units of 2^-256. Of the terms
// floor(P_k / k) the first two are exact, the others short by less than 2 units, and
// P_8 < 1 ends the sum with a tail below one unit: the sum is within 16 units, 2^-252,
// of ln(1 + r).
//
// That decides the rounding for |r| < 2^-43: r - r^2/2 is a multiple of 2^-129, and
// as |ln(1 + r)| >= 2^-64 the halfway points of the format there are multiples of
// 2^-128. The rest t = r^3/3 - r^4/4 + ... lies between |r|^3/4 and 2^-130 in
// magnitude, so ln(1 + r) = (r - r^2/2) + t is at least min(|r|^3/4, 2^-130) >= 2^-194
// from every halfway point, far beyond 2^-252. For 2^-43 <= |r| < 2^-32 the halfway
// points lie 2^-107 apart or more: an argument there comes within 2^-252 of one with a
// chance below 2^-144, and there are fewer than 2^33 such arguments.
SoftExtended logNearOne(bool negative, std::uint64_t a) {
    Fixed power{0, 0, 0, a};  // P_1 = a 2^192
    Fixed sum{};
    for (std::uint32_t k = 1; !isZero(power); ++k) {
        const Fixed term = k == 1 ? power : dividedBy(power, k);
        // Below 1 every term adds to the magnitude; above, the terms alternate and
        // each is below 2^-32 of the one before, so the sum stays positive.
        if (negative || k % 2 == 1) addTo(sum, term);
        else subtractFrom(sum, term);
        power = timesOver2To64(power, a);
    }
    // The sum lies in [2^191, 2^225): its top 128 bits and a sticky bit for the rest.
    int zeros = 0;
    int top = 3;
    while (sum[top] == 0) --top, zeros += 64;
    const int shift = std::countl_zero(sum[top]);
    zeros += shift;
    std::uint64_t w[5] = {0, 0, 0, 0, 0};  // the sum's words from the top one down
    for (int i = 0; i <= top; ++i) w[i] = sum[top - i];
    if (shift) {
        for (int i = 0; i < 4; ++i) w[i] = (w[i] << shift) | (w[i + 1] >> (64 - shift));
    }
    const bool sticky = (w[2] | w[3]) != 0;
    const U128 significand = soft_detail::join64(w[0], w[1]) | (sticky ? 1 : 0);
    // value = significand * 2^(-128 - zeros); the format's exponent is that + 127 + bias.
    return SoftExtended::round(negative, SoftExtended::bias - 1 - zeros, significand);
}

}  // namespace

SoftExtended softSqrt(SoftExtended v) {
    if (v.isNaN()) return quietNaN(v);
    if (v.isZero()) return v;
    if (v.signBit()) return SoftExtended::indefinite();
    if (v.isInf()) return v;
    std::uint64_t m = 0;
    const int e = v.normalize(m) - SoftExtended::bias;  // v = m * 2^(e - 63)
    // v = n * 2^(2k - 126) with n = m * 2^63 or m * 2^64, so that n's square root has 64 bits.
    const bool odd = (e & 1) != 0;
    const U128 n = static_cast<U128>(m) << (odd ? 64 : 63);
    const int k = odd ? (e - 1) / 2 : e / 2;  // exact halves
    std::uint64_t r = static_cast<std::uint64_t>(std::min(std::sqrt(static_cast<double>(n)), 18446744073709549568.0));
    // One Newton step in integers takes double's 53 good bits past 64, then the exact
    // floor of the square root.
    {
        const U128 q = n / r;
        const U128 next = (static_cast<U128>(r) + q) >> 1;
        r = next > ~std::uint64_t(0) ? ~std::uint64_t(0) : static_cast<std::uint64_t>(next);
    }
    while (static_cast<U128>(r) * r > n) --r;
    while (r != ~std::uint64_t(0) && static_cast<U128>(r + 1) * (r + 1) <= n) ++r;
    const U128 remainder = n - static_cast<U128>(r) * r;
    // sqrt(n) is never halfway between integers: round up when it is past r + 1/2.
    U128 sig = static_cast<U128>(r) << 64;
    if (remainder > r) sig |= (static_cast<U128>(1) << 63) | 1;
    else if (remainder != 0) sig |= 1;
    // value = r * 2^(k - 63): the format's exponent is k + bias.
    return SoftExtended::round(false, k + SoftExtended::bias, sig);
}

SoftExtended softLdexp(SoftExtended v, int exponent) {
    if (v.isNaN()) return quietNaN(v);
    if (v.isZero() || v.isInf()) return v;
    std::uint64_t m = 0;
    int e = v.normalize(m);
    if (exponent > 40000) exponent = 40000;
    if (exponent < -40000) exponent = -40000;
    return SoftExtended::round(v.signBit(), e + exponent, static_cast<U128>(m) << 64);
}

SoftExtended softFrexp(SoftExtended v, int* exponent) {
    *exponent = 0;
    if (v.isNaN()) return quietNaN(v);
    if (v.isZero() || v.isInf()) return v;
    std::uint64_t m = 0;
    const int e = v.normalize(m);
    *exponent = e - SoftExtended::bias + 1;
    return SoftExtended::fromBits(static_cast<std::uint16_t>((v.signBit() ? 0x8000 : 0) | (SoftExtended::bias - 1)), m);
}

SoftExtended softTrunc(SoftExtended v) {
    if (v.isNaN()) return quietNaN(v);
    if (v.isZero() || v.isInf()) return v;
    const int e = v.biasedExponent() - SoftExtended::bias;
    if (e < 0) return SoftExtended::fromBits(v.signBit() ? 0x8000 : 0, 0);
    if (e >= 63) return v;
    const std::uint64_t mask = ~std::uint64_t(0) << (63 - e);
    return SoftExtended::fromBits(v.signExponent(), v.significand() & mask);
}

SoftExtended softFloor(SoftExtended v) {
    const SoftExtended t = softTrunc(v);
    if (v.signBit() && t != v && !v.isNaN()) return t - SoftExtended(1);
    return t;
}

SoftExtended softSin(SoftExtended v) {
    SoftExtended result;
    return quickSinOrCos(v, false, result) ? result : carefulSinOrCos(v, false);
}
SoftExtended softCos(SoftExtended v) {
    SoftExtended result;
    return quickSinOrCos(v, true, result) ? result : carefulSinOrCos(v, true);
}

namespace {
SoftExtended carefulExp(SoftExtended x) {
    if (x.isNaN()) return quietNaN(x);
    if (x.isInf()) return x.signBit() ? SoftExtended() : x;
    if (x.biasedExponent() < SoftExtended::bias - 70) return SoftExtended(1);
    if (x > SoftExtended(11357.5)) return SoftExtended::infinity();
    if (x < SoftExtended(-11410.0)) return SoftExtended();
    const DD xd = toDD(x);
    const double k = std::nearbyint(xd.hi / ln2.hi);
    DD r = DD{xd.hi - k * ln2Head, 0} + DD{xd.lo, 0};
    r = r - twoProd(k, ln2Mid);
    r = r - DD{k * ln2Tail, 0};
    const DD u = expMinusOne(r);
    return fromDD(DD{1, 0} + u, static_cast<int>(k));
}

SoftExtended carefulLog(SoftExtended x) {
    if (x.isNaN()) return quietNaN(x);
    if (x.isZero()) return SoftExtended::infinity(true);
    if (x.signBit()) return SoftExtended::indefinite();
    if (x.isInf()) return x;
    // Within 2^-32 of 1 (x = 1 + r, r a multiple of 2^-64 below 1 and of 2^-63 above),
    // where ln x can lie closer to a halfway point than double-double can tell.
    const std::uint64_t m = x.significand();
    if (x.biasedExponent() == SoftExtended::bias && m > SoftExtended::integerBit &&
        m - SoftExtended::integerBit < (std::uint64_t(1) << 31))
        return logNearOne(false, (m - SoftExtended::integerBit) << 1);
    if (x.biasedExponent() == SoftExtended::bias - 1 && std::uint64_t(0) - m < (std::uint64_t(1) << 32))
        return logNearOne(true, std::uint64_t(0) - m);
    int k = 0;
    const SoftExtended f = softFrexp(x, &k);  // x = f * 2^k, 1/2 <= f < 1
    // f * 2 in [1, 2), halved again above sqrt 2: log x = k ln 2 + log g, g in [0.707, 1.414].
    SoftExtended g = softLdexp(f, 1);
    --k;
    if (static_cast<double>(g) > sqrtTwo) {
        g = f;
        ++k;
    }
    const DD gd = toDD(g);
    const DD s = (gd - DD{1, 0}) / (gd + DD{1, 0});  // log g = 2 atanh s, |s| <= 0.1716
    const DD s2 = s * s;
    const Coefficients& c = coefficients();
    double tail = c.inverseOdd[22].hi;
    for (int n = 21; n >= 12; --n) tail = tail * s2.hi + c.inverseOdd[n].hi;
    DD p{tail, 0};
    for (int n = 11; n >= 0; --n) p = p * s2 + c.inverseOdd[n];
    DD result = ldexpDD(p * s, 1);
    if (k != 0) {
        const double kd = k;
        const DD kl = twoProd(kd, ln2.hi) + twoProd(kd, ln2.lo) + DD{kd * 5.707708438416212e-34, 0};
        result = kl + result;
    }
    if (result.hi == 0) return SoftExtended();
    return fromDD(result, 0);
}
}  // namespace

SoftExtended softExp(SoftExtended v) {
    SoftExtended result;
    return quickExp(v, result) ? result : carefulExp(v);
}
SoftExtended softLog(SoftExtended v) {
    SoftExtended result;
    return quickLog(v, result) ? result : carefulLog(v);
}

namespace soft_detail {
bool roundDecided(double hi, double lo, double err, SoftExtended& result) {
    return ::roundDecided(hi, lo, err, 0, result);
}
bool quickSin(SoftExtended v, SoftExtended& result) { return quickSinOrCos(v, false, result); }
bool quickCos(SoftExtended v, SoftExtended& result) { return quickSinOrCos(v, true, result); }
SoftExtended carefulSin(SoftExtended v) { return carefulSinOrCos(v, false); }
SoftExtended carefulCos(SoftExtended v) { return carefulSinOrCos(v, true); }
bool quickExp(SoftExtended v, SoftExtended& result) { return ::quickExp(v, result); }
bool quickLog(SoftExtended v, SoftExtended& result) { return ::quickLog(v, result); }
bool doubleDoubleSin(SoftExtended v, SoftExtended& result) { return quickSinOrCos(v, false, result, false); }
bool doubleDoubleCos(SoftExtended v, SoftExtended& result) { return quickSinOrCos(v, true, result, false); }
bool doubleDoubleExp(SoftExtended v, SoftExtended& result) { return ::quickExp(v, result, false); }
bool doubleDoubleLog(SoftExtended v, SoftExtended& result) { return ::quickLog(v, result, false); }
SoftExtended carefulExp(SoftExtended v) { return ::carefulExp(v); }
SoftExtended carefulLog(SoftExtended v) { return ::carefulLog(v); }
DoubleSum sinOrCosInDoublesFromHalves(double hi, double lo, bool cosine, double& err) {
    return ::sinOrCosInDoubles<false>(hi, lo, cosine, err);
}
DoubleSum sinOrCosInDoubles(double hi, double lo, bool cosine, double& err) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasFusedMultiplyAdd) return sinOrCosInDoublesFused(hi, lo, cosine, err);
#endif
    return ::sinOrCosInDoubles<false>(hi, lo, cosine, err);
}
DoubleSum expInDoublesFromHalves(double xh, double xl, int& scale, double& err) {
    return ::expInDoubles<false>(xh, xl, scale, err);
}
DoubleSum expInDoubles(double xh, double xl, int& scale, double& err) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasFusedMultiplyAdd) return expInDoublesFused(xh, xl, scale, err);
#endif
    return ::expInDoubles<false>(xh, xl, scale, err);
}
DoubleSum logInDoublesFromHalves(int k, std::uint64_t significand, double& err) {
    return ::logInDoubles<false>(k, significand, err);
}
DoubleSum logInDoubles(int k, std::uint64_t significand, double& err) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasFusedMultiplyAdd) return logInDoublesFused(k, significand, err);
#endif
    return ::logInDoubles<false>(k, significand, err);
}
}  // namespace soft_detail

// ----- decimal texts -------------------------------------------------------------------

namespace {

using soft_detail::Big;

// Adds one unit in the last place of a digit string; true when it carries out.
bool incrementDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    return true;
}

}  // namespace

std::string softFixedDecimal(SoftExtended v, int decimals) {
    if (decimals < 0) decimals = 0;
    std::string sign = v.signBit() ? "-" : "";
    std::string integer;
    std::string fraction;
    int comparison = -1;  // the rest against one half of the last place
    if (v.isZero()) {
        integer = "0";
        fraction.assign(static_cast<std::size_t>(decimals), '0');
    } else {
        std::uint64_t m = 0;
        const int e = v.biasedExponent() == 0 ? 1 - std::countl_zero(v.significand()) : v.biasedExponent();
        m = v.biasedExponent() == 0 ? v.significand() << std::countl_zero(v.significand()) : v.significand();
        const int scale = e - SoftExtended::bias - 63;  // |v| = m * 2^scale
        if (scale >= 0) {
            Big b = Big::of(m);
            b.shiftLeft(scale);
            integer = b.decimal();
            fraction.assign(static_cast<std::size_t>(decimals), '0');
        } else if (-scale <= 120) {
            const int bits = -scale;
            integer = std::to_string(bits >= 64 ? 0 : m >> bits);
            U128 rest = bits >= 64 ? static_cast<U128>(m) : static_cast<U128>(m & ((std::uint64_t(1) << bits) - 1));
            const U128 mask = (static_cast<U128>(1) << bits) - 1;
            for (int d = 0; d < decimals; ++d) {
                rest *= 10;
                fraction.push_back(static_cast<char>('0' + static_cast<int>(rest >> bits)));
                rest &= mask;
            }
            const U128 half = static_cast<U128>(1) << (bits - 1);
            comparison = rest > half ? 1 : rest == half ? 0 : -1;
        } else {
            const int bits = -scale;
            integer = "0";
            Big rest = Big::of(m);
            for (int d = 0; d < decimals; ++d) {
                rest.mulAdd(10, 0);
                int digit = 0;
                for (int b = 3; b >= 0; --b) digit = digit * 2 + (rest.bit(bits + b) ? 1 : 0);
                fraction.push_back(static_cast<char>('0' + digit));
                // Clear the bits at and above `bits`.
                for (std::size_t i = static_cast<std::size_t>(bits / 32); i < rest.w.size(); ++i) {
                    if (i == static_cast<std::size_t>(bits / 32))
                        rest.w[i] &= (bits % 32) ? ((std::uint32_t(1) << (bits % 32)) - 1) : 0;
                    else
                        rest.w[i] = 0;
                }
                rest.trim();
            }
            Big half = Big::of(1);
            half.shiftLeft(bits - 1);
            comparison = Big::compare(rest, half);
        }
        const char last = decimals > 0 ? fraction.back() : integer.back();
        if (comparison > 0 || (comparison == 0 && (last - '0') % 2 == 1)) {
            if (incrementDigits(fraction) || decimals == 0) {
                if (incrementDigits(integer)) integer.insert(integer.begin(), '1');
            }
        }
    }
    return decimals > 0 ? sign + integer + "." + fraction : sign + integer;
}

