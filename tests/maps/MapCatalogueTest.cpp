#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "state/Settings.h"
#include "maps/MapCatalogue.h"

namespace {

const MapEntry& row(char kind) {
    const MapEntry* entry = findMap(kind);
    EXPECT_NE(entry, nullptr) << kind;
    return *entry;
}

// f(x, alpha, beta) of any row, as the calculations call it (x stored as a double).
long double apply(char kind, double x, double alpha, double beta = 0) {
    return row(kind).map(x, alpha, beta);
}

long double derivativeOf(char kind, double x, double alpha, double beta = 0) {
    return row(kind).derivative(x, alpha, beta);
}

bool nearlyEqual(long double a, long double b, long double relative = 1e-17L) {
    return std::fabs(a - b) <= relative * std::fmax(std::fabs(a), std::fabs(b));
}

class MapCatalogue : public ::testing::Test {
protected:
    void SetUp() override { settings = Settings{}; }
};

TEST_F(MapCatalogue, RowsInMenuOrderWithTheirTextsInBothLanguages) {
    struct Expected {
        char kind;
        std::string english, portuguese, formula;
        bool twoParameters;
    };
    const std::vector<Expected> expected = {
        {'l', "Logistic", "Log\xA1stico", "x(t+1) = \xE0 x(t) ( 1 - x(t) )", false},
        {'c', "Cubic", "C\xA3" "bico", "x(t+1) = \xE0 x(t) ( 1 - x\xFD(t) )", false},
        {'t', "Tent", "Tenda", "x(t+1) = \xE0 - 2\xE0 \xB3 x(t) - 1/2 \xB3", false},
        {'m', "2x mod 1", "2x mod 1", "x(t+1) = 2 \xE0 x(t) MOD 1", false},
        {'s', "Sin", "Seno", "x(t+1) = \xE0 sin(2 \xE3 x(t))", false},
        {'z', "Z-th", "Z-th", "x(t+1) = 1 - \xE0 (x(t))^\xE1", true},
        {'u', "User", "Usu\xA0rio", "    GH Model", false},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.english);
        const MapEntry& entry = mapCatalogue[i];
        EXPECT_EQ(entry.kind, e.kind);
        EXPECT_EQ(findMap(e.kind), &entry);
        EXPECT_EQ(entry.twoParameters, e.twoParameters);
        // Beta changes the map and its derivative exactly when the row has two parameters.
        EXPECT_EQ(entry.map(0.3, 0.9, 2.0) != entry.map(0.3, 0.9, 3.0), e.twoParameters);
        EXPECT_EQ(entry.derivative(0.3, 0.9, 2.0) != entry.derivative(0.3, 0.9, 3.0), e.twoParameters);

        settings.twoParameters = !e.twoParameters;
        settings.english = true;
        entry.selectMapTexts();
        EXPECT_EQ(settings.mapName, e.english);
        EXPECT_EQ(settings.mapFormula, e.formula);
        EXPECT_EQ(settings.twoParameters, e.twoParameters);

        settings.twoParameters = !e.twoParameters;
        settings.english = false;
        settings.mapKind = e.kind;
        selectCurrentMapTexts();
        EXPECT_EQ(settings.mapName, e.portuguese);
        EXPECT_EQ(settings.mapFormula, e.formula);
        EXPECT_EQ(settings.twoParameters, e.twoParameters);
    }
}

// Every map of the list is in every list derived from it: the catalogue (one row per
// letter), the kernels' dispatch by row, the defaults and the first-return range.
TEST_F(MapCatalogue, EveryMapIsInEveryDerivedList) {
    ASSERT_EQ(static_cast<int>(mapCatalogue.size()), maps::mapCount);
    for (const MapEntry& entry : mapCatalogue) {
        SCOPED_TRACE(entry.kind);
        EXPECT_EQ(findMap(entry.kind), &entry);
        char dispatched = 0;
        bool sameValues = false;
        // Arguments the compiler cannot fold: it would compute exp or sin of constants
        // its own way, not the processor's.
        volatile long double x = 0.3L, a = 0.9L, b = 2.5L;
        maps::withMapOfRow(rowOf(entry), [&]<class Map>() {
            dispatched = Map::facts.kind;
            sameValues = Map::map(x, a, b) == entry.map(x, a, b) &&
                         Map::derivative(x, a, b) == entry.derivative(x, a, b);
        });
        EXPECT_EQ(dispatched, entry.kind);
        EXPECT_TRUE(sameValues);

        settings = Settings{};
        settings.mapKind = entry.kind;
        settings.alpha = settings.beta = settings.worldXMin = settings.worldXMax = -99;
        applyMapDefaults();
        applyFirstReturnRange();
        EXPECT_EQ(settings.alpha, entry.alpha);
        EXPECT_EQ(settings.beta, entry.twoParameters ? entry.beta : -99);
        EXPECT_EQ(static_cast<long double>(settings.worldYMin), static_cast<long double>(SixByteReal(entry.yMin)));
        EXPECT_EQ(static_cast<long double>(settings.worldYMax), static_cast<long double>(SixByteReal(entry.yMax)));
        EXPECT_EQ(settings.worldXMin, entry.xMin);
        EXPECT_EQ(settings.worldXMax, entry.xMax);
    }
}

TEST_F(MapCatalogue, UnknownKindChangesNothing) {
    EXPECT_EQ(findMap('x'), nullptr);
    settings.mapKind = 'x';
    settings.mapName = "before";
    settings.mapFunction = reinterpret_cast<MapFunction>(1);
    selectCurrentMapTexts();
    bindCurrentMap();
    EXPECT_EQ(settings.mapName, "before");
    EXPECT_EQ(settings.mapFunction, reinterpret_cast<MapFunction>(1));
}

TEST_F(MapCatalogue, BindingTakesTheFunctionsOfTheRow) {
    for (char kind : {'l', 'z', 'u'}) {
        SCOPED_TRACE(kind);
        settings.mapKind = kind;
        bindCurrentMap();
        EXPECT_EQ(settings.mapFunction, row(kind).map);
        EXPECT_EQ(settings.mapDerivative, row(kind).derivative);
        EXPECT_EQ(settings.mapBeyondLimit, row(kind).beyondLimit);
    }
}

// Values and the divergence verdict on them. The map itself touches no flag in any mode:
// the calculation decides what a divergence stops.
TEST_F(MapCatalogue, ValuesAndDivergenceFlags) {
    struct Case {
        char kind;
        double alpha, beta, x;
        long double value;
        bool flag;
        long double tolerance = 0;  // absolute; 0 means exact
    };
    const std::vector<Case> cases = {
        {'l', 4.0, 0, 0.5, 1.0L, false},
        {'l', 4.1, 0, 0.5, 1.025L, true, 1e-18L},
        {'l', 3.8, 0, 0.95, 0.1805L, false, 1e-15L},
        {'c', 1.0, 0, 2.0, -6.0L, false},   // |-6| <= 10
        {'c', 2.0, 0, 2.0, -12.0L, true},
        {'c', 2.5, 0, 2.0, -15.0L, true},
        {'t', 0.8, 0, 0.5, 0.8L, false, 1e-17L},
        {'t', 1.1, 0, 0.5, 1.1L, true, 1e-16L},
        {'t', 1.0, 0, 0.0, 0.0L, false},
        {'m', 1.0, 0, 0.75, 0.5L, false},
        {'m', 1.0, 0, 0.5, 0.0L, false},
        {'m', 1.0, 0, 0.999, 0.998L, false, 1e-15L},
        {'m', 1.0, 0, -0.3, -0.6L, false, 1e-16L},
        {'m', 1.0, 0, -30.0, -60.0L, false},    // below 1: unchanged, no flag
        {'m', 1e6, 0, 1e6, 0.0L, false},        // 2e12 has no fraction; no limit
        {'s', 1.0, 0, 0.25, 1.0L, false, 1e-18L},
        {'s', 1.5, 0, 0.25, 1.5L, true, 1e-18L},
        {'s', -1.0, 0, 0.75, 1.0L, false, 1e-18L},
        {'z', 0.15, 2.0, -1.0, 0.85L, false, 1e-17L},
        {'z', 0.15, 3.0, -1.0, 1.15L, false, 1e-17L},
        {'z', 1.0, 2.0, 4.0, -15.0L, true, 1e-16L},
        {'z', 1.0, 2.0, 0.0, 1.0L, false},
        {'u', 1.0, 0, 0.5, std::erf(0.25L / std::sqrt(2.0L)), false, 2e-7L},
        {'u', 1.0, 0, -0.3, std::erf((-0.3L + 0.054L) / std::sqrt(2.0L)), false, 2e-7L},
        {'u', 0.001, 0, 0.3, 1.0L, false},  // far out on the plateau: exactly 1
        {'u', 1e-300, 0, 5.0, -1.0L, false},
    };
    for (char mode : {'b', 'y', 't', 'f'}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(1, c.kind) + " alpha=" + std::to_string(c.alpha) + " beta=" +
                         std::to_string(c.beta) + " x=" + std::to_string(c.x) + " mode=" + mode);
            settings.plotMode = mode;
            settings.stopRun = false;
            settings.stopColumn = false;
            const long double v = apply(c.kind, c.x, c.alpha, c.beta);
            if (c.tolerance == 0)
                EXPECT_EQ(v, c.value);
            else
                EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.value), static_cast<double>(c.tolerance));
            EXPECT_EQ(row(c.kind).beyondLimit(v), c.flag);
            EXPECT_FALSE(settings.stopColumn);
            EXPECT_FALSE(settings.stopRun);
        }
    }
}

TEST_F(MapCatalogue, MapsLeaveTheFlagsAsTheyFindThem) {
    for (bool flags : {false, true}) {
        settings.plotMode = 'b';
        settings.stopColumn = flags;
        settings.stopRun = flags;
        apply('l', 0.5, 3.0);  // no divergence
        apply('l', 0.5, 4.1);  // a divergence
        EXPECT_EQ(settings.stopColumn, flags);
        EXPECT_EQ(settings.stopRun, flags);
    }
}

// Each row evaluates in extended precision in the written order; the results must be
// bit for bit those of the formulas with extended constants. A step done in double
// (1 - x with a double x) or in another order changes the last bits.
TEST_F(MapCatalogue, ArithmeticIsExtendedInTheWrittenOrder) {
    const double xs[] = {1e-17, 0.1, 0.3, 0.7, 0.95, -0.45, 0.123456789, 1.0 / 3.0};
    const double alphas[] = {3.7, 2.6, 0.8, 1.0 / 3.0, 3.999999};
    const long double twoPi = 6.28318530717958647692528676655900577L;
    for (double xd : xs)
        for (double ad : alphas) {
            SCOPED_TRACE("x=" + std::to_string(xd) + " alpha=" + std::to_string(ad));
            const long double x = xd, a = ad;
            EXPECT_EQ(apply('l', xd, ad), (a * x) * (1.0L - x));
            EXPECT_EQ(apply('c', xd, ad), (a * x) * (1.0L - x * x));
            EXPECT_EQ(apply('t', xd, ad), a - (2.0L * a) * std::fabs(x - 0.5L));
            EXPECT_EQ(apply('s', xd, ad), a * std::sin(twoPi * x));
            EXPECT_EQ(apply('z', xd, ad, 2.0), 1.0L - a * signedPower(x, 2.0L));
        }
    // The smallest case: 1 - 1e-17 is 1 in double but not in extended.
    const double tiny = 1e-17;
    EXPECT_NE(apply('l', tiny, 4.0), static_cast<long double>(4.0 * tiny));
}

TEST_F(MapCatalogue, DerivativesAreNeverNegativeNorNaN) {
    const double xs[] = {0.0, 0.5, -0.5, 1.0, -1.0, 0.25, 1e-300, 3.0, -7.5, 1e10, -1e150, 1e300};
    const double alphas[] = {0.0, 1.0, -1.0, 4.0, 0.001, -2.5, 1e-300, 1e200};
    const double betas[] = {0.0, 1.0, 2.0, 3.0, 0.5, -1.5, 40.0, 1e12};
    for (const MapEntry& entry : mapCatalogue)
        for (double x : xs)
            for (double a : alphas)
                for (double b : betas) {
                    const long double d = derivativeOf(entry.kind, x, a, b);
                    ASSERT_FALSE(std::isnan(d)) << entry.kind << " x=" << x << " a=" << a << " b=" << b;
                    ASSERT_GE(d, 0.0L) << entry.kind << " x=" << x << " a=" << a << " b=" << b;
                }
}

TEST_F(MapCatalogue, DerivativeValues) {
    struct Case {
        char kind;
        double x, alpha, beta;
        long double value;
    };
    const std::vector<Case> cases = {
        {'l', 0.5, 4.0, 0, 0.0L},       {'l', 0.0, 4.0, 0, 4.0L},     {'l', 1.0, -3.0, 0, 3.0L},
        {'c', 0.0, 2.6, 0, 2.6L},       {'c', 1.0, 2.0, 0, 4.0L},     {'t', 0.1, 0.8, 0, 1.6L},
        {'t', 0.9, -0.8, 0, 1.6L},      {'m', 0.3, 1.0, 0, 2.0L},     {'m', -5.0, 0.5, 0, 1.0L},
        {'z', -1.0, 0.15, 2.0, 0.3L},   {'z', 0.0, 1.0, 2.0, 0.0L},   {'z', 2.0, 1.0, 3.0, 12.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " x=" + std::to_string(c.x));
        EXPECT_TRUE(nearlyEqual(derivativeOf(c.kind, c.x, c.alpha, c.beta), c.value, 1e-15L))
            << static_cast<double>(derivativeOf(c.kind, c.x, c.alpha, c.beta));
    }
    // Sin: |2 pi alpha cos(2 pi x)|.
    EXPECT_NEAR(static_cast<double>(derivativeOf('s', 0.0, 1.0)), 2 * std::numbers::pi, 1e-15);
    EXPECT_NEAR(static_cast<double>(derivativeOf('s', 0.5, -1.0)), 2 * std::numbers::pi, 1e-15);
    // Tent and 2x mod 1 do not depend on x.
    for (double x : {-3.0, 0.0, 0.2, 0.5, 0.99, 17.0}) {
        EXPECT_EQ(derivativeOf('t', x, 0.7), derivativeOf('t', 0.0, 0.7));
        EXPECT_EQ(derivativeOf('m', x, 0.7), derivativeOf('m', 0.0, 0.7));
    }
}

// The User row's derivative is the slope of the User map as it is computed, the fit of
// the error function included: compare with fine central differences of the map, far
// closer than the fit's distance from the ideal erf' (about 1e-7). The fit steps by 6e-8
// where z changes sign, so no stencil straddles z = 0 (x = 0, +-1/sqrt 2).
TEST_F(MapCatalogue, UserDerivativeIsTheSlopeOfTheUserMap) {
    const double h = 0x1p-20;
    for (double alpha : {1.0, 0.3, -0.5, 0.05, 0.17})
        for (double x : {-0.8, -0.3, 0.001, 0.2, 0.4082, 0.5, 0.9}) {
            const double above = x + h, below = x - h;
            const long double slope = (apply('u', above, alpha) - apply('u', below, alpha)) / (above - below);
            const long double d = derivativeOf('u', x, alpha);
            EXPECT_NEAR(static_cast<double>(d), std::fabs(static_cast<double>(slope)),
                        1e-9 * std::fmax(1.0, static_cast<double>(d)))
                << "alpha=" << alpha << " x=" << x;
        }
    // At x = 0 the slope is about (2/sqrt(pi)) / sqrt(2 alpha^2), to the fit's accuracy.
    EXPECT_NEAR(static_cast<double>(derivativeOf('u', 0.0, 1.0)), 2.0 / std::sqrt(std::numbers::pi) / std::sqrt(2.0),
                1e-5);
    // Where the map is cut to exactly +-1 it is flat: the derivative is exactly 0, also
    // far from the ideal curve's tails (alpha = 0.1 puts z = 4.4 at x = 0.7).
    for (double alpha : {0.007, 0.1, 0.15})
        for (double x : {-1.0, 1.0, 0.3, 0.7, -0.6}) {
            const long double value = apply('u', x, alpha);
            if (std::fabs(value) == 1.0L)
                EXPECT_EQ(derivativeOf('u', x, alpha), 0.0L) << "alpha=" << alpha << " x=" << x;
            else
                EXPECT_GT(derivativeOf('u', x, alpha), 0.0L) << "alpha=" << alpha << " x=" << x;
        }
    EXPECT_EQ(std::fabs(apply('u', 1.0, 0.007)), 1.0L);
}

// At alpha = 0 the User map is the step that the curve tends to as alpha shrinks,
// flat everywhere: no division by zero, no NaN, no flag.
TEST_F(MapCatalogue, UserMapAtAlphaZeroIsAStep) {
    settings.plotMode = 't';
    struct Case {
        double x;
        long double value;
    };
    const std::vector<Case> cases = {
        {0.3, 1.0L}, {-0.3, -1.0L}, {1.0, -1.0L}, {-1.0, 1.0L}, {0.0, errorFunction(0.0L)}, {1e300, -1.0L},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apply('u', c.x, 0.0), c.value) << c.x;
        EXPECT_EQ(apply('u', c.x, -0.0), c.value) << c.x;
        EXPECT_EQ(derivativeOf('u', c.x, 0.0), 0.0L) << c.x;
    }
    EXPECT_FALSE(settings.stopRun);
}

TEST_F(MapCatalogue, NaNStateCountsAsDivergence) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (char kind : {'l', 'c', 't', 's', 'u'}) EXPECT_TRUE(row(kind).beyondLimit(apply(kind, nan, 1.0))) << kind;
}

TEST(SignedPower, Cases) {
    struct Case {
        long double a, b, value;
    };
    const std::vector<Case> cases = {
        {0.0L, -1.0L, 0.0L},
        {0.0L, 0.0L, 0.0L},
        {0.0L, 2.5L, 0.0L},
        {-2.0L, 2.0L, 4.0L},
        {-2.0L, 3.0L, -8.0L},
        {-0.25L, 1.5L, -0.125L},
        {2.0L, 0.5L, std::sqrt(2.0L)},
        {3.0L, 0.0L, 1.0L},
        {-3.0L, 0.0L, 1.0L},  // 0 is even
        {-2.0L, -1.0L, -0.5L},
        {-2.0L, -2.0L, 0.25L},
        {-1.0L, 4294967296.0L, 1.0L},       // b/2 = 2^31, even
        {-1.0L, 4294967297.0L, -1.0L},      // b/2 = 2^31 + 0.5, odd
        {-1.0L, 4294967298.0L, 1.0L},       // b/2 = 2^31 + 1
        {-1.0L, -8589934594.0L, 1.0L},      // b/2 = -(2^32 + 1)
        {-1.0L, 1e300L, 1.0L},              // every such number is even
        {-1.0L, 9223372036854775809.0L, -1.0L},  // 2^63 + 1, odd
    };
    for (const Case& c : cases)
        EXPECT_TRUE(nearlyEqual(signedPower(c.a, c.b), c.value, 1e-18L))
            << "signedPower(" << static_cast<double>(c.a) << ", " << static_cast<double>(c.b)
            << ") = " << static_cast<double>(signedPower(c.a, c.b));
}

TEST(ErrorFunction, CutsAndAccuracy) {
    EXPECT_EQ(errorFunction(10.0L), 1.0L);
    EXPECT_EQ(errorFunction(1e30L), 1.0L);
    EXPECT_EQ(errorFunction(5.0L), 1.0L);     // the exponent is cut
    EXPECT_EQ(errorFunction(4.37L), 1.0L);
    EXPECT_LT(errorFunction(4.36L), 1.0L);
    EXPECT_EQ(errorFunction(-5.0L), -1.0L);
    EXPECT_EQ(errorFunction(-HUGE_VALL), -1.0L);
    const long double atZero = errorFunction(0.0L);
    EXPECT_LT(atZero, -2.5e-8L);
    EXPECT_GT(atZero, -3.5e-8L);
    for (long double z : {-3.0L, -1.5L, -0.5L, -0.01L, 0.01L, 0.3L, 0.7L, 1.0L, 2.0L, 3.5L})
        EXPECT_NEAR(static_cast<double>(errorFunction(z)), static_cast<double>(std::erf(z)), 1.3e-7)
            << static_cast<double>(z);
    // The fit is odd away from 0.
    for (long double z : {0.8L, 1e-6L, 2.5L})
        EXPECT_NEAR(static_cast<double>(errorFunction(-z) + errorFunction(z)), 0.0, 1e-18) << static_cast<double>(z);
}

TEST(CutExp, CutBelowMinusTwenty) {
    EXPECT_EQ(cutExp(-20.0L), std::exp(-20.0L));
    EXPECT_EQ(cutExp(-20.000001L), 0.0L);
    EXPECT_EQ(cutExp(0.0L), 1.0L);
    EXPECT_EQ(cutExp(1.0L), std::exp(1.0L));
}

}  // namespace
