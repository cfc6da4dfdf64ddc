#pragma once
// The maps, each described once: its formula, its derivative, its divergence limit and
// its facts (names, formula text, defaults, ranges). The list `AllMaps` at the end is
// the only list of maps in the program: the catalogue's table, the defaults, the
// first-return ranges, the chooser and the calculations' kernels all derive from it,
// and the kernels inline each formula (one instantiation per map), so that no inner
// loop calls a map through a pointer. Adding a map is one struct here and one name in
// that list.
//
// Every formula works on extended arguments and keeps every intermediate value and
// every constant in extended precision, in the order it is written: the literals carry
// the L suffix so that no step is done in double. The one-parameter maps ignore beta.
//
// Each map is a type with
//   map(x, a, b)         f
//   derivative(x, a, b)  |f'| at x
//   beyondLimit(v)       the divergence verdict on a value of the map
//   hasLimit, limit      the divergence limit (infinity for a map without one)
//   facts                its MapFacts
#include <cstdlib>
#include <limits>
#include <string_view>

#include "runtime/Cp437.h"
#include "runtime/Extended.h"

namespace maps {

// What the program shows and starts with for a map, beside its arithmetic. Every sweep
// varies alpha; beta is a second parameter of the map when twoParameters is set.
struct MapFacts {
    char kind;                     // the letter that names the map in Settings
    std::string_view englishName;  // CP437
    std::string_view portugueseName;
    std::string_view formula;      // the formula line of the panel and the chooser
    bool twoParameters;            // whether beta is shown, edited and used
    double alpha, beta;            // defaults (beta set only for a map that uses it)
    Extended initialParameter, finalParameter, parameterStep;  // the sweeps' defaults
    Extended yMin, yMax;           // the pictures' vertical range
    double xMin, xMax;             // the first-return picture's horizontal range
};

constexpr Extended pi = 3.14159265358979323846264338327950288_ext;
constexpr Extended twoPi = 6.28318530717958647692528676655900577_ext;

// e^a when a >= -20, else 0.
inline Extended cutExp(Extended a) { return a >= -20.0_ext ? ext::exp(a) : 0.0_ext; }

// A real power that keeps the sign of odd powers. b is an even integer when b/2 has no
// fractional part; the test is exact in extended precision for every b (every value
// of 2^64 or more is an even integer), so huge exponents need no 32-bit conversion.
inline Extended signedPower(Extended a, Extended b) {
    if (a == 0.0_ext) return 0.0_ext;
    const Extended m = ext::exp(b * ext::log(ext::abs(a)));
    if (a > 0.0_ext) return m;
    const Extended half = b / 2.0_ext;
    return ext::trunc(half) == half ? m : -m;
}

// The fit's polynomial p(t) of the complementary error function.
inline Extended erfcFitPolynomial(Extended t) {
    return ((((((((0.17087277_ext * t - 0.82215223_ext) * t + 1.48851587_ext) * t - 1.13520398_ext) * t + 0.27886807_ext) * t -
               0.18628806_ext) * t + 0.09678418_ext) * t + 0.37409196_ext) * t + 1.00002368_ext) * t;
}

// The error function through the Chebyshev fit of the complementary error function.
inline Extended errorFunction(Extended z) {
    if (z >= 10.0_ext) return 1.0_ext;
    const Extended w = ext::abs(z);
    const Extended t = 1.0_ext / (w * 0.5_ext + 1.0_ext);
    const Extended p = erfcFitPolynomial(t);
    Extended c = t * cutExp((-w) * w - 1.26551223_ext + p);
    if (z < 0.0_ext) c = 2.0_ext - c;
    return 1.0_ext - c;
}

// The slope of errorFunction: with w = |z|, t = 1/(w/2 + 1) and the fit's exponent
// u = -w^2 - 1.26551223 + p(t), the function is 1 - t e^u for z >= 0 and t e^u - 1 below,
// so its slope is -(d/dw)(t e^u) = -e^u (t' (1 + t p'(t)) - 2 w t), t' = -t^2/2, on both
// sides. Where the fit is constant (z >= 10, or u cut below -20) the slope is 0.
inline Extended errorFunctionSlope(Extended z) {
    if (z >= 10.0_ext) return 0.0_ext;
    const Extended w = ext::abs(z);
    const Extended t = 1.0_ext / (w * 0.5_ext + 1.0_ext);
    const Extended u = (-w) * w - 1.26551223_ext + erfcFitPolynomial(t);
    if (!(u >= -20.0_ext)) return 0.0_ext;
    // p'(t) = sum of k c_k t^(k-1).
    const Extended dp =
        ((((((((Extended(9.0_ext) * 0.17087277_ext) * t - Extended(8.0_ext) * 0.82215223_ext) * t +
              Extended(7.0_ext) * 1.48851587_ext) * t - Extended(6.0_ext) * 1.13520398_ext) * t +
            Extended(5.0_ext) * 0.27886807_ext) * t - Extended(4.0_ext) * 0.18628806_ext) * t +
          Extended(3.0_ext) * 0.09678418_ext) * t + Extended(2.0_ext) * 0.37409196_ext) * t +
        1.00002368_ext;
    const Extended dt = -0.5_ext * t * t;
    return -(ext::exp(u) * (dt * (1.0_ext + t * dp) - 2.0_ext * w * t));
}

// |value| beyond the limit; a NaN counts as beyond every limit (it can only come from
// an overflow).
inline bool beyond(Extended value, Extended limit) { return !(ext::abs(value) <= limit); }

// k * m for a power m that may have overflowed to infinity: a zero factor gives 0,
// as it would for the finite power, instead of NaN.
inline Extended scaledPower(Extended k, Extended m) { return k == 0.0_ext ? 0.0_ext : k * m; }

// Logistic: (a x)(1 - x), limit 1.
struct Logistic {
    static constexpr MapFacts facts = {'l', "Logistic"_cp, "Logístico"_cp, "x(t+1) = α x(t) ( 1 - x(t) )"_cp, false,
                                      3.8, 0, 3.0_ext, 4.0_ext, 0.001_ext, 0.0_ext, 1.0_ext, 0, 1};
    static constexpr bool hasLimit = true;
    static constexpr double limit = 1.0;
    static Extended map(Extended x, Extended a, Extended) { return (a * x) * (1.0_ext - x); }
    static Extended derivative(Extended x, Extended a, Extended) { return ext::abs((1.0_ext - 2.0_ext * x) * a); }
    static bool beyondLimit(Extended v) { return beyond(v, limit); }
};

// Cubic: (a x)(1 - x x), limit 10.
struct Cubic {
    static constexpr MapFacts facts = {'c', "Cubic"_cp, "Cúbico"_cp, "x(t+1) = α x(t) ( 1 - x²(t) )"_cp, false,
                                      2.6, 0, 0.5_ext, 4.0_ext, 0.001_ext, -1.4_ext, 1.4_ext, -1.3, 1.3};
    static constexpr bool hasLimit = true;
    static constexpr double limit = 10.0;
    static Extended map(Extended x, Extended a, Extended) { return (a * x) * (1.0_ext - x * x); }
    static Extended derivative(Extended x, Extended a, Extended) { return ext::abs((1.0_ext - (3.0_ext * x) * x) * a); }
    static bool beyondLimit(Extended v) { return beyond(v, limit); }
};

// Tent: a - (2a)|x - 1/2|, limit 1.
struct Tent {
    static constexpr MapFacts facts = {'t', "Tent"_cp, "Tenda"_cp, "x(t+1) = α - 2α │ x(t) - 1/2 │"_cp, false,
                                      0.8, 0, 0.0_ext, 1.1_ext, 0.001_ext, 0.0_ext, 1.0_ext, 0, 1};
    static constexpr bool hasLimit = true;
    static constexpr double limit = 1.0;
    static Extended map(Extended x, Extended a, Extended) { return a - (2.0_ext * a) * ext::abs(x - 0.5_ext); }
    static Extended derivative(Extended, Extended a, Extended) { return ext::abs(2.0_ext * a); }
    static bool beyondLimit(Extended v) { return beyond(v, limit); }
};

// 2x mod 1: the fractional part of (2a) x once it reaches 1; smaller values, negative
// ones included, pass unchanged. No divergence limit.
struct Mod {
    static constexpr MapFacts facts = {'m', "2x mod 1"_cp, "2x mod 1"_cp, "x(t+1) = 2 α x(t) MOD 1"_cp, false,
                                      1.0, 0, 0.0_ext, 1.1_ext, 0.001_ext, 0.0_ext, 1.0_ext, 0, 1};
    static constexpr bool hasLimit = false;
    static constexpr double limit = std::numeric_limits<double>::infinity();
    static Extended map(Extended x, Extended a, Extended) {
        Extended y = (2.0_ext * a) * x;
        if (y >= 1.0_ext) y = y - ext::floor(y);
        return y;
    }
    static Extended derivative(Extended, Extended a, Extended) { return ext::abs(2.0_ext * a); }
    static bool beyondLimit(Extended) { return false; }
};

// Sin: a sin(2 pi x), limit 1.
struct Sin {
    static constexpr MapFacts facts = {'s', "Sin"_cp, "Seno"_cp, "x(t+1) = α sin(2 π x(t))"_cp, false,
                                      1.0, 0, 0.0_ext, 1.0_ext, 0.001_ext, -1.0_ext, 1.0_ext, -1, 1};
    static constexpr bool hasLimit = true;
    static constexpr double limit = 1.0;
    static Extended map(Extended x, Extended a, Extended) { return a * ext::sin(twoPi * x); }
    static Extended derivative(Extended x, Extended a, Extended) {
        return ext::abs(((2.0_ext * a) * pi) * ext::cos(twoPi * x));
    }
    static bool beyondLimit(Extended v) { return beyond(v, limit); }
};

// Z-th: 1 - a x^b with the sign-keeping power, limit 10.
struct Zth {
    static constexpr MapFacts facts = {'z', "Z-th"_cp, "Z-th"_cp, "x(t+1) = 1 - α (x(t))^ß"_cp, true,
                                      0.15, 2.0, 0.0_ext, 2.0_ext, 0.001_ext, -1.0_ext, 1.0_ext, -1, 1};
    static constexpr bool hasLimit = true;
    static constexpr double limit = 10.0;
    static Extended map(Extended x, Extended a, Extended b) { return 1.0_ext - scaledPower(a, signedPower(x, b)); }
    static Extended derivative(Extended x, Extended a, Extended b) {
        return ext::abs(scaledPower(a * b, signedPower(x, b - 1.0_ext)));
    }
    static bool beyondLimit(Extended v) { return beyond(v, limit); }
};

// User (GH model): erf((x - 2x^3) / sqrt(2 a^2)), limit 1 (never reached).
// At a = 0 the map is the limit of the curve as a shrinks: the step that is +1 where
// x - 2x^3 > 0, -1 where it is < 0, and erf(0) of the approximation where it is 0.
struct User {
    static constexpr MapFacts facts = {'u', "User"_cp, "Usuário"_cp, "    GH Model"_cp, false,
                                      1.0, 0, 0.001_ext, 0.5_ext, 0.001_ext, 0.0_ext, 1.01_ext, 0, 1};
    static constexpr bool hasLimit = true;
    static constexpr double limit = 1.0;
    static Extended map(Extended x, Extended a, Extended) {
        const Extended numerator = x - ((2.0_ext * x) * x) * x;
        const Extended denominator = ext::sqrt((2.0_ext * a) * a);
        Extended z;
        if (denominator != 0.0_ext)
            z = numerator / denominator;
        else
            z = numerator > 0.0_ext ? ext::infinity() : numerator < 0.0_ext ? -ext::infinity() : 0.0_ext;
        return errorFunction(z);
    }
    // The derivative of the map as it is computed: |E'(z) dz/dx| with E' the slope of
    // the error function's fit (0 where the fit is cut to exactly +-1) and
    // dz/dx = (1 - 6x^2) / sqrt(2 a^2). At a = 0 the step is flat: 0.
    static Extended derivative(Extended x, Extended a, Extended) {
        const Extended denominator = ext::sqrt((2.0_ext * a) * a);
        if (denominator == 0.0_ext) return 0.0_ext;
        const Extended z = (x - ((2.0_ext * x) * x) * x) / denominator;
        const Extended slope = errorFunctionSlope(z);
        if (slope == 0.0_ext) return 0.0_ext;  // on the flat tails, whatever dz/dx is
        const Extended dzdx = (1.0_ext - (6.0_ext * x) * x) / denominator;
        return ext::abs(slope * dzdx);
    }
    static bool beyondLimit(Extended v) { return beyond(v, limit); }
};

// The maps in menu order (keys 1, 2, ...): the one list of them.
template <class... Maps>
struct MapList {
    static constexpr int count = sizeof...(Maps);
};
using AllMaps = MapList<Logistic, Cubic, Tent, Mod, Sin, Zth, User>;
constexpr int mapCount = AllMaps::count;

// Calls visit.template operator()<Map>() with the map of a catalogue row (0 ..
// mapCount - 1, menu order). Every row has its map; a row outside the table is a fault
// of the caller and stops the program.
template <class Visit, class... Maps>
void withMapOfRow(int row, Visit&& visit, MapList<Maps...>) {
    int i = 0;
    const bool found = ((i++ == row ? (visit.template operator()<Maps>(), true) : false) || ...);
    if (!found) std::abort();
}
template <class Visit>
void withMapOfRow(int row, Visit&& visit) {
    withMapOfRow(row, visit, AllMaps{});
}

}  // namespace maps
