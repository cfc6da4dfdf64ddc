#include "maps/MapCatalogue.h"

#include <cmath>

#include "runtime/Cp437.h"

// Every map and derivative works on extended arguments and keeps every intermediate
// value and every constant in extended precision, in the order the formulas are
// written: the literals carry the L suffix so that no step is done in double.
//
// The derivative functions are handed the state `x` of Settings as their first
// argument and evaluate |f'| there.

namespace {

constexpr Extended pi = 3.14159265358979323846264338327950288L;
constexpr Extended twoPi = 6.28318530717958647692528676655900577L;
constexpr Extended twoOverSqrtPi = 1.12837916709551257389615890312154517L;  // erf'(0)

// The divergence rule: a value beyond the row's limit raises the stop flag of the
// current run (time evolution, first return) or of the current column (the two
// sweeps). A NaN counts as beyond every limit: it can only come from an overflow.
inline void checkDivergence(Extended value, Extended limit) {
    if (!(ext::abs(value) <= limit)) {
        if (settings.plotMode == PlotMode::firstReturn || settings.plotMode == PlotMode::timeEvolution)
            settings.stopRun = true;
        else
            settings.stopColumn = true;
    }
}

// k * m for a power m that may have overflowed to infinity: a zero factor gives 0,
// as it would for the finite power, instead of NaN.
inline Extended scaledPower(Extended k, Extended m) { return k == 0.0L ? 0.0L : k * m; }

// Logistic: (a x)(1 - x), limit 1.
Extended logisticMap(Extended x, Extended a) {
    const Extended v = (a * x) * (1.0L - x);
    checkDivergence(v, 1.0L);
    return v;
}
Extended logisticDerivative(Extended x, Extended a) { return ext::abs((1.0L - 2.0L * x) * a); }

// Cubic: (a x)(1 - x x), limit 10.
Extended cubicMap(Extended x, Extended a) {
    const Extended v = (a * x) * (1.0L - x * x);
    checkDivergence(v, 10.0L);
    return v;
}
Extended cubicDerivative(Extended x, Extended a) { return ext::abs((1.0L - (3.0L * x) * x) * a); }

// Tent: a - (2a)|x - 1/2|, limit 1.
Extended tentMap(Extended x, Extended a) {
    const Extended v = a - (2.0L * a) * ext::abs(x - 0.5L);
    checkDivergence(v, 1.0L);
    return v;
}
Extended tentDerivative(Extended, Extended a) { return ext::abs(2.0L * a); }

// 2x mod 1: the fractional part of (2a) x once it reaches 1; smaller values, negative
// ones included, pass unchanged. No divergence limit.
Extended modMap(Extended x, Extended a) {
    Extended y = (2.0L * a) * x;
    if (y >= 1.0L) y = y - ext::floor(y);
    return y;
}
Extended modDerivative(Extended, Extended a) { return ext::abs(2.0L * a); }

// Sin: a sin(2 pi x), limit 1.
Extended sinMap(Extended x, Extended a) {
    const Extended v = a * ext::sin(twoPi * x);
    checkDivergence(v, 1.0L);
    return v;
}
Extended sinDerivative(Extended x, Extended a) {
    return ext::abs(((2.0L * a) * pi) * ext::cos(twoPi * x));
}

// Z-th: 1 - a x^b with the sign-keeping power, limit 10.
Extended zthMap(Extended x, Extended a, Extended b) {
    const Extended v = 1.0L - scaledPower(a, signedPower(x, b));
    checkDivergence(v, 10.0L);
    return v;
}
Extended zthDerivative(Extended x, Extended a, Extended b) {
    return ext::abs(scaledPower(a * b, signedPower(x, b - 1.0L)));
}

// User (GH model): erf((x - 2x^3) / sqrt(2 a^2)), limit 1 (never reached).
// At a = 0 the map is the limit of the curve as a shrinks: the step that is +1 where
// x - 2x^3 > 0, -1 where it is < 0, and erf(0) of the approximation where it is 0.
Extended userMap(Extended x, Extended a) {
    const Extended numerator = x - ((2.0L * x) * x) * x;
    const Extended denominator = ext::sqrt((2.0L * a) * a);
    Extended z;
    if (denominator != 0.0L)
        z = numerator / denominator;
    else
        z = numerator > 0.0L ? ext::infinity() : numerator < 0.0L ? -ext::infinity() : 0.0L;
    const Extended v = errorFunction(z);
    checkDivergence(v, 1.0L);
    return v;
}
// The exact derivative of the map: |erf'(z) dz/dx| with erf'(z) = (2/sqrt(pi)) e^(-z^2)
// and dz/dx = (1 - 6x^2) / sqrt(2 a^2). At a = 0 the step is flat: 0.
Extended userDerivative(Extended x, Extended a) {
    const Extended denominator = ext::sqrt((2.0L * a) * a);
    if (denominator == 0.0L) return 0.0L;
    const Extended z = (x - ((2.0L * x) * x) * x) / denominator;
    const Extended slope = twoOverSqrtPi * ext::exp((-z) * z);
    if (slope == 0.0L) return 0.0L;  // far out on the flat tails, whatever dz/dx is
    const Extended dzdx = (1.0L - (6.0L * x) * x) / denominator;
    return ext::abs(slope * dzdx);
}

void applyTexts(const MapEntry& entry) {
    settings.mapName = settings.english ? entry.englishName : entry.portugueseName;
    settings.mapFormula = entry.formula;
    settings.twoParameters = entry.twoParameters;
}

template <int Row>
void selectRowTexts() {
    applyTexts(mapCatalogue[Row]);
}

}  // namespace

const MapEntry mapCatalogue[7] = {
    {'l', "Logistic"_cp, "Logístico"_cp, "x(t+1) = α x(t) ( 1 - x(t) )"_cp, false,
     logisticMap, logisticDerivative, nullptr, nullptr, selectRowTexts<0>},
    {'c', "Cubic"_cp, "Cúbico"_cp, "x(t+1) = α x(t) ( 1 - x²(t) )"_cp, false,
     cubicMap, cubicDerivative, nullptr, nullptr, selectRowTexts<1>},
    {'t', "Tent"_cp, "Tenda"_cp, "x(t+1) = α - 2α │ x(t) - 1/2 │"_cp, false,
     tentMap, tentDerivative, nullptr, nullptr, selectRowTexts<2>},
    {'m', "2x mod 1"_cp, "2x mod 1"_cp, "x(t+1) = 2 α x(t) MOD 1"_cp, false,
     modMap, modDerivative, nullptr, nullptr, selectRowTexts<3>},
    {'s', "Sin"_cp, "Seno"_cp, "x(t+1) = α sin(2 π x(t))"_cp, false,
     sinMap, sinDerivative, nullptr, nullptr, selectRowTexts<4>},
    {'z', "Z-th"_cp, "Z-th"_cp, "x(t+1) = 1 - α (x(t))^ß"_cp, true,
     nullptr, nullptr, zthMap, zthDerivative, selectRowTexts<5>},
    {'u', "User"_cp, "Usuário"_cp, "    GH Model"_cp, false,
     userMap, userDerivative, nullptr, nullptr, selectRowTexts<6>},
};

const MapEntry* findMap(char kind) {
    for (const MapEntry& entry : mapCatalogue)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

void selectCurrentMapTexts() {
    if (const MapEntry* entry = findMap(settings.mapKind)) entry->selectMapTexts();
}

void bindCurrentMap() {
    const MapEntry* entry = findMap(settings.mapKind);
    if (!entry) return;
    if (entry->twoParameters) {
        settings.mapFunction2 = entry->map2;
        settings.mapDerivative2 = entry->derivative2;
    } else {
        settings.mapFunction = entry->map;
        settings.mapDerivative = entry->derivative;
    }
}

Extended cutExp(Extended a) { return a >= -20.0L ? ext::exp(a) : 0.0L; }

// A real power that keeps the sign of odd powers. b is an even integer when b/2 has no
// fractional part; the test is exact in extended precision for every b (every value
// of 2^64 or more is an even integer), so huge exponents need no 32-bit conversion.
Extended signedPower(Extended a, Extended b) {
    if (a == 0.0L) return 0.0L;
    const Extended m = ext::exp(b * ext::log(ext::abs(a)));
    if (a > 0.0L) return m;
    const Extended half = b / 2.0L;
    return ext::trunc(half) == half ? m : -m;
}

// The error function through the Chebyshev fit of the complementary error function.
Extended errorFunction(Extended z) {
    if (z >= 10.0L) return 1.0L;
    const Extended w = ext::abs(z);
    const Extended t = 1.0L / (w * 0.5L + 1.0L);
    const Extended p =
        ((((((((0.17087277L * t - 0.82215223L) * t + 1.48851587L) * t - 1.13520398L) * t + 0.27886807L) * t -
             0.18628806L) * t + 0.09678418L) * t + 0.37409196L) * t + 1.00002368L) * t;
    Extended c = t * cutExp((-w) * w - 1.26551223L + p);
    if (z < 0.0L) c = 2.0L - c;
    return 1.0L - c;
}
