#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "state/Settings.h"
#include "calculations/CalcTestSupport.h"
#include "platform/Crt.h"
#include "plot/Calculations.h"
#include "plot/PlotFrame.h"
#include "runtime/SixByteReal.h"
#include "support/Harness.h"

namespace {

using calctest::R;

struct Exponent {
    long double parameter;
    long double value;
};

// The sweep written out from the rules: the sum of ln|f'| at each value after the
// transient (the derivative taken at the state in Settings), the cycle test against
// the state after the transient (x(0) when there is none), the mean over the terms
// summed, nothing for a parameter of 0 or a column without terms, a sum that becomes
// minus infinity staying there, and "q" at keyboard poll quitAtPoll.
std::vector<Exponent> sweepByTheRules(long long quitAtPoll = 0) {
    std::vector<Exponent> exponents;
    const long double step = settings.parameterStep;
    SixByteReal p = static_cast<long double>(settings.initialParameter) - step;
    const long long transient = settings.transient, total = transient + settings.pointsToPlot;
    bool stop = false;
    long long polls = 0;
    while (!stop) {
        p = static_cast<long double>(p) + step;
        if (static_cast<long double>(p) > settings.finalParameter) stop = true;
        const long double a = p;
        double x = settings.x0, xT = settings.x0, sum = 0;
        long long terms = 0;
        bool last = false;
        for (long long n = 1; !last; ++n) {
            if (++polls == quitAtPoll) stop = true;
            if (n >= total) last = true;
            const long double v = settings.mapFunction(x, a, settings.beta);
            x = static_cast<double>(v);
            settings.x = x;
            if (settings.mapBeyondLimit(v) || !std::isfinite(x)) last = true;
            if (n == transient) xT = x;
            if (n > transient && a != 0) {
                const long double d = settings.mapDerivative(x, a, settings.beta);
                const long double next = sum + std::log(d);
                if (!std::isnan(next)) sum = static_cast<double>(next), ++terms;
                if (std::fabs(static_cast<long double>(x) - xT) < settings.tolerance) last = true;
            }
        }
        if (a != 0 && terms > 0) exponents.push_back({a, sum / terms});
    }
    return exponents;
}

std::vector<std::string> linesOf(const std::vector<Exponent>& exponents) {
    std::vector<std::string> lines;
    for (const Exponent& e : exponents) lines.push_back(R(e.parameter, 10, 5) + R(e.value, 12, 4));
    return lines;
}

void setSweep(long double initial, long double final, long double step, int transient, int points) {
    settings.initialParameter = initial;
    settings.finalParameter = final;
    settings.parameterStep = step;
    settings.transient = transient;
    settings.pointsToPlot = points;
}

class PlotLyapunov : public ::testing::Test {
protected:
    test::TempDir dir;
    void TearDown() override { test::stopMachine(); }

    std::vector<std::string> savedLines() { return calctest::dataLinesOf(dir.read("chaos1.dsf")); }
    long double valueOn(const std::string& line) { return std::strtold(line.c_str() + 10, nullptr); }
};

TEST_F(PlotLyapunov, DataFilesOfShortSweepsFollowTheRules) {
    struct Case {
        char map;
        long double initial, final, step;
        int transient, points;
        double x0, beta;
    } cases[] = {
        {'l', 2.5L, 4.0L, 0.1L, 300, 50, 0.95, 0},
        {'c', 0.5L, 3.0L, 0.25L, 100, 40, 0.2, 0},
        {'t', 0.0L, 1.1L, 0.1L, 50, 30, 0.3, 0},   // parameter 0 skipped; divergence beyond 1
        {'m', 0.0L, 1.1L, 0.2L, 50, 30, 0.3, 0},
        {'s', 0.0L, 1.0L, 0.1L, 100, 40, 0.2, 0},
        {'z', 0.2L, 2.0L, 0.3L, 100, 40, 0.1, 2.0},
        {'u', 0.05L, 0.5L, 0.05L, 100, 40, 0.4, 0},
        {'l', 3.2L, 3.3L, 0.1L, 0, 30, 0.95, 0},   // no transient: the cycle test uses x(0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.map) + " from " + std::to_string(static_cast<double>(c.initial)));
        calctest::prepare(c.map, 'y', "k");
        setSweep(c.initial, c.final, c.step, c.transient, c.points);
        settings.x0 = c.x0;
        if (c.beta != 0) settings.beta = c.beta;
        settings.saveData = true;
        ASSERT_EQ(calctest::run(plotLyapunov), 0);
        const std::vector<std::string> expected = linesOf(sweepByTheRules());
        EXPECT_EQ(savedLines(), expected);
        EXPECT_FALSE(expected.empty());
        for (const std::string& line : expected) EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
        EXPECT_EQ(calctest::finalBeeps(), 1);
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotLyapunov, SettledColumnsGiveTheExponentOfTheirCycle) {
    // The mean over the terms summed: ln|2 - a| at the fixed point, and half the log of
    // the 2-cycle's multiplier |4 + 2a - a^2|, however early the cycle test closed them.
    calctest::prepare('l', 'y', "k");
    setSweep(2.5L, 3.3L, 0.35L, 3000, 50);
    settings.saveData = true;
    ASSERT_EQ(calctest::run(plotLyapunov), 0);
    const std::vector<std::string> lines = savedLines();
    ASSERT_EQ(lines.size(), 4u);  // 2.5, 2.85, 3.2 and 3.55 beyond the end
    EXPECT_NEAR(valueOn(lines[0]), std::log(0.5L), 1e-4);
    EXPECT_NEAR(valueOn(lines[1]), std::log(0.85L), 1e-4);
    EXPECT_NEAR(valueOn(lines[2]), std::log(4 + 6.4L - 3.2L * 3.2L) / 2, 1e-4);
}

TEST_F(PlotLyapunov, TentGivesLogTwoAlphaSkipsZeroAndLeavesTheFrameDownwards) {
    calctest::prepare('t', 'y', "k");
    setSweep(0.0L, 0.25L, 0.1L, 100, 50);
    settings.saveData = true;
    ASSERT_EQ(calctest::run(plotLyapunov), 0);
    EXPECT_EQ(savedLines(),
              (std::vector<std::string>{R(0.1L, 10, 5) + R(std::log(0.2L), 12, 4),
                                        R(0.2L, 10, 5) + R(std::log(0.4L), 12, 4),
                                        R(0.3L, 10, 5) + R(std::log(0.6L), 12, 4)}));
    // The column at 0 draws nothing; the one at 0.1 (below -1) draws the line from the
    // start, on the row of 0 at the left edge, down to the bottom edge of the frame.
    worldToScreen(0.1, 0);
    const int x1 = settings.screenX;
    EXPECT_EQ(test::pixel(210, 238), 15);
    EXPECT_EQ(test::pixel(x1, settings.plotBottom), 15);
    EXPECT_GT(test::countPixels((210 + x1) / 2 - 1, 332, (210 + x1) / 2 + 1, 335, 15), 0);
    // The column at 0.2 lies inside: its point, and the line to it from below the frame.
    worldToScreen(0.2, std::log(0.4));
    EXPECT_EQ(test::pixel(settings.screenX, settings.screenY), 15);
    EXPECT_GT(test::countPixels(x1 + 1, settings.plotBottom + 1, settings.screenX, 479, 15), 0);
}

TEST_F(PlotLyapunov, ModMapGivesLogTwoAlphaOverTheWholeRangeHoweverLargeTheState) {
    // From -0.2 the state of 2x mod 1 doubles without bound for alpha above 1/2, yet
    // stays a finite double: every column is full and gives ln(2 alpha).
    calctest::prepare('m', 'y', "k");
    settings.x0 = -0.2;
    settings.saveData = true;
    ASSERT_EQ(calctest::run(plotLyapunov), 0);
    const std::vector<std::string> lines = savedLines();
    ASSERT_EQ(lines.size(), 1100u);  // 0.001 .. 1.100, the last just past the end
    EXPECT_EQ(lines, linesOf(sweepByTheRules()));
    for (const std::string& line : lines) {
        const long double a = std::strtold(line.c_str(), nullptr);
        EXPECT_NEAR(valueOn(line), std::log(2 * a), 1.000001e-4L) << line;
    }
}

TEST_F(PlotLyapunov, UserMapColumnsOnTheCycleOfPlusMinusOneAreMinusInfinity) {
    // For small alpha the User map sends the orbit exactly onto +-1, where the map
    // iterated is flat: every such column is -Inf, none a large finite number.
    calctest::prepare('u', 'y', "k");
    setSweep(0.001L, 0.15L, 0.001L, 100, 50);
    settings.saveData = true;
    ASSERT_EQ(calctest::run(plotLyapunov), 0);
    const std::vector<std::string> lines = savedLines();
    ASSERT_EQ(lines.size(), 151u);
    for (const std::string& line : lines) EXPECT_EQ(line.substr(10), "        -Inf") << line;
}

TEST_F(PlotLyapunov, ZeroDerivativeIsMinusInfinityLeavingThroughTheBottom) {
    // Logistic at 2 from 0.5 stays at 0.5, where f' = 0.
    calctest::prepare('l', 'y', "k");
    setSweep(2.0L, 2.5L, 0.5L, 0, 50);
    settings.x0 = 0.5;
    settings.saveData = true;
    ASSERT_EQ(calctest::run(plotLyapunov), 0);
    const std::vector<std::string> lines = savedLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "   2.00000        -Inf");
    EXPECT_EQ(lines, linesOf(sweepByTheRules()));
    // Straight down from the start to the bottom edge, along the left edge of the frame...
    EXPECT_EQ(test::countPixels(210, 238, 210, 429, 15), 429 - 238 + 1);
    // ...and the next segment comes up from far below the screen to the point at 2.5.
    EXPECT_GT(test::countPixels(585, 440, 599, 479, 15), 0);
    worldToScreen(2.5, static_cast<double>(valueOn(lines[1])));
    EXPECT_EQ(test::pixel(settings.screenX, settings.screenY), 15);
}

TEST_F(PlotLyapunov, ModeChangedResetsTheWindowOtherwiseItIsKept) {
    calctest::prepare('l', 'y', "kk");
    setSweep(3.0L, 3.1L, 0.05L, 50, 20);
    settings.worldYMin = 0.0L;
    settings.worldYMax = 0.5L;
    settings.modeChanged = true;
    ASSERT_EQ(calctest::run(plotLyapunov), 0);
    EXPECT_EQ(static_cast<long double>(settings.worldYMin), -1.0L);
    EXPECT_EQ(static_cast<long double>(settings.worldYMax), 1.0L);
    EXPECT_FALSE(settings.modeChanged);
    EXPECT_EQ(test::pixel(400, 238), 7);  // the horizontal axis on the row of 0

    crt::readKey();
    settings.worldYMin = -3.0L;
    settings.worldYMax = -1.0L;
    ASSERT_EQ(calctest::run(plotLyapunov), 0);
    EXPECT_EQ(static_cast<long double>(settings.worldYMin), -3.0L);
    EXPECT_EQ(static_cast<long double>(settings.worldYMax), -1.0L);
}

TEST_F(PlotLyapunov, QuitFinishesDrawsAndWritesTheColumnWithoutBeepOrWait) {
    struct Case {
        std::string keys;
        long long quitAtPoll;
    } cases[] = {{"q", 3000}, {"<Esc>", 3000}, {"p<Esc>", 3000}, {"px<Enter><after:200>q", 3200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        calctest::prepare('l', 'y', "<after:3000>" + c.keys);
        setSweep(3.0L, 4.0L, 0.001L, 100, 50);
        settings.saveData = true;
        ASSERT_EQ(calctest::run(plotLyapunov), 0);
        const std::vector<std::string> lines = savedLines();
        EXPECT_EQ(lines, linesOf(sweepByTheRules(c.quitAtPoll)));
        EXPECT_GT(lines.size(), 10u);
        EXPECT_LT(lines.size(), 40u);
        EXPECT_EQ(calctest::finalBeeps(), 0);
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotLyapunov, DefaultRunMatchesItsPicture) {
    calctest::prepare('l', 'y', "k");
    ASSERT_EQ(calctest::run(plotLyapunov), 0);
    EXPECT_TRUE(calctest::screenMatchesFixture("lyapunov-logistic.png"));
    EXPECT_EQ(calctest::finalBeeps(), 1);
    EXPECT_EQ(crt::readKey(), 'k');
}

}  // namespace
