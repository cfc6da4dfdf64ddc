#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "state/Settings.h"
#include "calculations/CalcTestSupport.h"
#include "platform/Crt.h"
#include "plot/CalculationSupport.h"
#include "plot/Calculations.h"
#include "plot/PlotFrame.h"
#include "runtime/SixByteReal.h"
#include "support/Harness.h"

namespace {

using calctest::R;

struct Column {
    long double parameter;
    std::vector<double> values;
};

// The sweep written out from the rules: accumulated parameter, x(0) at every column,
// the transient, the cycle test against the state after the transient (x(0) when there
// is none), the map's divergence flag, a value that is no longer a finite double (an
// infinity or NaN) ending the column, and "q" arriving at keyboard poll number
// quitAtPoll (one poll per iteration).
std::vector<Column> sweepByTheRules(long long quitAtPoll = 0, long long maxColumns = 100000) {
    std::vector<Column> columns;
    const long double step = settings.parameterStep;
    SixByteReal p = static_cast<long double>(settings.initialParameter) - step;
    const long long transient = settings.transient, total = transient + settings.pointsToPlot;
    bool stop = false;
    long long polls = 0;
    while (!stop && static_cast<long long>(columns.size()) < maxColumns) {
        p = static_cast<long double>(p) + step;
        if (static_cast<long double>(p) > settings.finalParameter) stop = true;
        Column column{p, {}};
        double x = settings.x0, xT = settings.x0;
        bool last = false;
        for (long long n = 1; !last; ++n) {
            if (++polls == quitAtPoll) stop = true;
            if (n >= total) last = true;
            const long double v = settings.mapFunction(x, p, settings.beta);
            x = static_cast<double>(v);
            if (settings.mapBeyondLimit(v) || !std::isfinite(x)) last = true;
            if (n == transient) xT = x;
            if (n > transient) {
                if (std::fabs(static_cast<long double>(x) - xT) < settings.tolerance) last = true;
                column.values.push_back(x);
            }
        }
        columns.push_back(column);
    }
    return columns;
}

std::vector<std::string> linesOf(const std::vector<Column>& columns) {
    std::vector<std::string> lines;
    for (const Column& c : columns)
        for (double x : c.values) lines.push_back(R(c.parameter, 10, 5) + R(x, 12, 4));
    return lines;
}

void setSweep(long double initial, long double final, long double step, int transient, int points) {
    settings.initialParameter = initial;
    settings.finalParameter = final;
    settings.parameterStep = step;
    settings.transient = transient;
    settings.pointsToPlot = points;
}

class PlotBifurcation : public ::testing::Test {
protected:
    test::TempDir dir;
    void TearDown() override { test::stopMachine(); }

    std::vector<std::string> savedLines() { return calctest::dataLinesOf(dir.read("chaos1.dsf")); }
};

TEST_F(PlotBifurcation, DataFilesOfShortSweepsFollowTheRules) {
    struct Case {
        char map;
        long double initial, final, step;
        int transient, points;
        double x0, beta;
    } cases[] = {
        {'l', 2.9L, 3.3L, 0.1L, 200, 50, 0.95, 0},   // fixed point, slow column at 3, 2-cycles
        {'l', 3.5L, 4.0L, 0.125L, 100, 20, 0.3, 0},  // 4-cycle, chaos, the edge value 1 at 4
        {'c', 0.5L, 4.0L, 0.5L, 50, 20, 0.2, 0},     // divergence above 10 at the far end
        {'t', 0.0L, 1.1L, 0.25L, 30, 10, 0.3, 0},    // parameter 0, values beyond 1
        {'m', 0.4L, 1.1L, 0.3L, 20, 10, 0.3, 0},
        {'m', 0.9L, 1.0L, 0.1L, 10, 60, -0.3, 0},    // negative x(0) doubles: every value kept
        {'m', 1.0L, 1.0L, 0.1L, 1000, 60, -0.3, 0},  // ... until it overflows to -Inf
        {'s', 0.0L, 1.0L, 0.2L, 40, 15, 0.2, 0},
        {'z', 0.5L, 2.0L, 0.5L, 40, 15, 0.1, 2.0},   // two parameters
        {'z', 0.5L, 1.5L, 0.5L, 40, 15, 0.1, 3.0},
        {'u', 0.1L, 0.5L, 0.2L, 40, 15, 0.4, 0},
        {'l', 2.5L, 2.5L, 0.5L, 0, 50, 0.6, 0},      // transient 0: the cycle test uses x(0)
        {'l', 3.2L, 3.2L, 0.5L, -5, 7, 0.95, 0},     // negative transient
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.map) + " from " + std::to_string(static_cast<double>(c.initial)) +
                     ", x0 " + std::to_string(c.x0));
        calctest::prepare(c.map, 'b', "k");
        setSweep(c.initial, c.final, c.step, c.transient, c.points);
        settings.x0 = c.x0;
        if (c.beta != 0) settings.beta = c.beta;
        settings.saveData = true;
        ASSERT_EQ(calctest::run(plotBifurcation), 0);
        const std::vector<std::string> expected = linesOf(sweepByTheRules());
        EXPECT_EQ(savedLines(), expected);
        EXPECT_FALSE(expected.empty());
        for (const std::string& line : expected) EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotBifurcation, LargeFiniteValuesAreKeptOverTheWholeRange) {
    // 2x mod 1 from -0.2 grows without bound for alpha above 1/2 but stays finite: every
    // column runs to its own end, to the end of the default range.
    calctest::prepare('m', 'b', "k");
    settings.x0 = -0.2;
    settings.saveData = true;
    ASSERT_EQ(calctest::run(plotBifurcation), 0);
    const std::vector<std::string> lines = savedLines();
    EXPECT_EQ(lines.size(), 32167u);  // 10718 when values beyond 1e15 ended their columns
    EXPECT_EQ(lines, linesOf(sweepByTheRules()));
    EXPECT_EQ(lines.back().substr(0, 10), R(1.1L, 10, 5));  // the last column, just past 1.1
}

TEST_F(PlotBifurcation, SettledColumnsPlotAndWriteTheirPeriod) {
    calctest::prepare('l', 'b', "k");
    setSweep(2.8L, 3.45L, 0.3L, 3000, 50);  // columns 2.8, 3.1, 3.4 and 3.7 beyond the end
    settings.saveData = true;
    ASSERT_EQ(calctest::run(plotBifurcation), 0);

    const std::vector<std::string> lines = savedLines();
    ASSERT_EQ(lines.size(), 1u + 2u + 2u + 50u);
    // The fixed point 1 - 1/alpha, then the two points of each 2-cycle.
    EXPECT_EQ(lines[0], R(2.8L, 10, 5) + R(1 - 1 / 2.8L, 12, 4));
    for (int i : {0, 1}) {
        const long double a = i == 0 ? 3.1L : 3.4L;
        const long double root = std::sqrt((a + 1) * (a - 3));
        const std::string low = R((a + 1 - root) / (2 * a), 12, 4), high = R((a + 1 + root) / (2 * a), 12, 4);
        const std::string first = lines[1 + 2 * i].substr(10), second = lines[2 + 2 * i].substr(10);
        EXPECT_TRUE((first == low && second == high) || (first == high && second == low)) << first << second;
        EXPECT_EQ(lines[1 + 2 * i].substr(0, 10), R(a, 10, 5));
    }
    EXPECT_EQ(lines.back().substr(0, 10), R(3.7L, 10, 5));

    // Every written value of the columns on the screen is a white pixel of its column.
    for (const Column& c : sweepByTheRules())
        for (double x : c.values) {
            worldToScreen(static_cast<double>(c.parameter), x);
            if (settings.screenX > 639) continue;
            EXPECT_EQ(test::pixel(settings.screenX, settings.screenY), 15) << static_cast<double>(c.parameter) << " " << x;
        }
    // The column beyond the end lies right of the frame (3.7 maps to x = 210 + 538).
    EXPECT_EQ(test::countPixels(600, 48, 639, 428, 15), 0);
    EXPECT_EQ(calctest::finalBeeps(), 1);
    EXPECT_TRUE(crt::keyPressed());  // the key that ended the wait is still there
    EXPECT_EQ(crt::readKey(), 'k');
}

TEST_F(PlotBifurcation, ValuesOnTheWindowEdgeAreWrittenButNotDrawn) {
    // Logistic at 4 from 0.5 with no transient: 1, then 0 and 0, both on the edges of
    // the window 0..1; the column at 5 diverges at once (1.25), off the screen.
    calctest::prepare('l', 'b', "k");
    setSweep(4.0L, 4.5L, 1.0L, 0, 3);
    settings.x0 = 0.5;
    settings.saveData = true;
    ASSERT_EQ(calctest::run(plotBifurcation), 0);
    EXPECT_EQ(savedLines(), (std::vector<std::string>{"   4.00000      1.0000", "   4.00000      0.0000",
                                                      "   4.00000      0.0000", "   5.00000      1.2500"}));
    EXPECT_EQ(test::countPixels(settings.plotLeft, settings.plotTop, settings.plotLeft, settings.plotBottom, 15), 0);

    // One pixel further inside, the same column draws: a window of -0.5..1.5.
    calctest::prepare('l', 'b', "k");
    setSweep(4.0L, 4.5L, 1.0L, 0, 3);
    settings.x0 = 0.5;
    settings.worldYMin = -0.5L;
    settings.worldYMax = 1.5L;
    ASSERT_EQ(calctest::run(plotBifurcation), 0);
    EXPECT_EQ(test::pixel(210, 47 + 382 / 4), 15);      // x = 1
    EXPECT_EQ(test::pixel(210, 47 + 382 * 3 / 4), 15);  // x = 0
}

TEST_F(PlotBifurcation, QuitFinishesTheColumnAndLeavesAClosedFileWithoutBeepOrWait) {
    for (const std::string key : {"q", "<Esc>"}) {
        SCOPED_TRACE(key);
        calctest::prepare('l', 'b', "<after:1000>" + key);
        setSweep(3.9L, 4.0L, 0.001L, 100, 50);
        settings.saveData = true;
        // The script holds no key for a wait: a run that waited would end with 66.
        ASSERT_EQ(calctest::run(plotBifurcation), 0);
        const std::vector<Column> columns = sweepByTheRules(1000);
        EXPECT_LT(columns.size(), 100u);
        EXPECT_EQ(savedLines(), linesOf(columns));
        EXPECT_EQ(calctest::finalBeeps(), 0);
        EXPECT_TRUE(settings.stopRun);
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotBifurcation, PauseSwallowsKeysAndOnlyLowerCaseLettersCount) {
    calctest::prepare('l', 'b', "k");
    setSweep(3.5L, 4.0L, 0.01L, 100, 50);
    const std::vector<std::string> full = linesOf(sweepByTheRules());
    struct Case {
        std::string script;
        bool quits;
    } cases[] = {
        {"<after:400>pxPQ<Enter>k", false},  // resumed: the whole sweep
        {"<after:400>P<after:900>Qk", false},
        {"<after:400>pa<Esc>", true},
        {"<after:400>p<F1>q", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        calctest::prepare('l', 'b', c.script);
        setSweep(3.5L, 4.0L, 0.01L, 100, 50);
        settings.saveData = true;
        ASSERT_EQ(calctest::run(plotBifurcation), 0);
        if (c.quits) {
            EXPECT_EQ(savedLines(), linesOf(sweepByTheRules(400)));
            EXPECT_EQ(calctest::finalBeeps(), 0);
        } else {
            EXPECT_EQ(savedLines(), full);
            EXPECT_EQ(calctest::finalBeeps(), 1);
            EXPECT_EQ(crt::readKey(), 'k');
        }
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotBifurcation, ZeroOrNegativeStepRunsUntilQuit) {
    for (long double step : {0.0L, -0.01L}) {
        SCOPED_TRACE(static_cast<double>(step));
        calctest::prepare('l', 'b', "<after:20000>q");
        setSweep(3.6L, 4.0L, step, 100, 50);
        settings.saveData = true;
        ASSERT_EQ(calctest::run(plotBifurcation), 0);
        const std::vector<Column> columns = sweepByTheRules(20000);
        EXPECT_GT(columns.size(), 100u);
        EXPECT_EQ(savedLines(), linesOf(columns));
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotBifurcation, ColumnsFarOffTheScreenDrawNothing) {
    // 2x mod 1 keeps every value inside 0..1 for any parameter: the last column, a
    // million steps of the window to the right, lies off the screen and must not
    // appear anywhere on it.
    calctest::prepare('m', 'b', "k");
    setSweep(0.4L, 0.5L, 1e6L, 10, 20);
    settings.saveData = true;
    ASSERT_EQ(calctest::run(plotBifurcation), 0);
    const std::vector<Column> columns = sweepByTheRules();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(savedLines(), linesOf(columns));
    EXPECT_GT(test::countPixels(210, 48, 210, 428, 15), 0);
    EXPECT_EQ(test::countPixels(211, 48, 639, 428, 15), 0);
}

TEST_F(PlotBifurcation, ColumnRowsAreTheRowsOfWorldToScreen) {
    // The sweep plots through the window's transform prepared per column; it must put
    // every value inside the window on worldToScreen's row.
    test::startMachine();
    const long double windows[][2] = {{0, 1}, {0, 1.01L}, {-1.4L, 1.4L}, {0.1234L, 0.4567L}, {-3, -1}, {2, 1e6L}};
    for (const auto& w : windows) {
        settings.worldYMin = w[0];
        settings.worldYMax = w[1];
        const long double low = settings.worldYMin, high = settings.worldYMax;
        const calculation::WindowRows rows;
        for (int i = 1; i < 20000; ++i) {
            const double y = static_cast<double>(low + (high - low) * i / 20000);
            worldToScreen(3.5, y);
            ASSERT_EQ(rows.row(y), settings.screenY) << y;
        }
    }
}

TEST_F(PlotBifurcation, DefaultRunMatchesItsPicture) {
    calctest::prepare('l', 'b', "k");
    ASSERT_EQ(calctest::run(plotBifurcation), 0);
    EXPECT_TRUE(calctest::screenMatchesFixture("bifurcation-logistic.png"));
    EXPECT_FALSE(dir.exists("chaos1.dsf"));
    EXPECT_EQ(calctest::finalBeeps(), 1);
}

}  // namespace
