#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "state/Settings.h"
#include "calculations/CalcTestSupport.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "plot/CalculationSupport.h"
#include "plot/Calculations.h"
#include "plot/PlotFrame.h"
#include "support/Harness.h"

namespace {

using calctest::I;
using calctest::R;

struct WebStep {
    long t;
    double x, previous;
};

// The web written out from the rules: steps t = 1 .. finalTime + 1 of f^n (n
// applications, each stored as a double; none for n below 1), the map's stop flag or
// a value that is no longer a finite double ending the run after its pass (the
// applications stop at such a value), and "q" read at the poll of web step quitAtStep.
std::vector<WebStep> webByTheRules(long quitAtStep = 0) {
    std::vector<WebStep> steps;
    double x = settings.x0, previous = settings.x0;
    long t = 0;
    for (bool stop = false; !stop;) {
        if (t >= settings.finalTime) stop = true;
        if (t + 1 == quitAtStep) stop = true;
        ++t;
        for (int i = 0; i < settings.iterate; ++i) {
            const long double v = settings.mapFunction(x, settings.alpha, settings.beta);
            x = static_cast<double>(v);
            if (settings.mapBeyondLimit(v)) stop = true;
            if (!std::isfinite(x)) {
                stop = true;
                break;
            }
        }
        steps.push_back({t, x, previous});
        previous = x;
    }
    return steps;
}

std::vector<std::string> linesOf(const std::vector<WebStep>& steps) {
    std::vector<std::string> lines;
    for (const WebStep& s : steps) lines.push_back(I(s.t, 5) + R(s.x, 12, 7) + R(s.previous, 12, 7));
    return lines;
}

// The number of samples of the curve over xMin..xMax: one keyboard poll each before the
// web starts.
long curveSamples(double xMin, double xMax) {
    const long double h = 0.001L / (settings.iterate >= 1 ? settings.iterate : 1);
    double x = static_cast<double>(xMin - h);
    long samples = 0;
    for (;;) {
        const double before = x;
        x = static_cast<double>(x + h);
        ++samples;
        if (!(x < xMax) || x == before) return samples;
    }
}

// The colour of web step t: light blue first, then a new colour every 30 steps.
int colourOfStep(long t) {
    const int c = static_cast<int>((t / 30 + 9) % 15);
    return c == 0 ? 15 : c;
}

class PlotFirstReturn : public ::testing::Test {
protected:
    test::TempDir dir;
    void TearDown() override { test::stopMachine(); }

    std::vector<std::string> savedLines() { return calctest::dataLinesOf(dir.read("chaos1.dsf")); }
    void start(char map, const std::string& script, int finalTime = 20, bool english = true) {
        calctest::prepare(map, 'f', script, english);
        settings.finalTime = static_cast<std::int16_t>(finalTime);
        settings.saveData = true;
    }
};

TEST_F(PlotFirstReturn, DataFileHasFinalTimePlusOneLinesForEveryMapAndIterate) {
    struct Case {
        char map;
        double x0, alpha, beta;
        int iterate, finalTime;
    } cases[] = {
        {'l', 0.95, 3.8, 0, 1, 50}, {'l', 0.95, 3.8, 0, 2, 30}, {'c', 0.3, 2.6, 0, 3, 30},
        {'t', 0.3, 0.8, 0, 1, 30},  {'m', 0.3, 1.0, 0, 2, 30},  {'s', 0.2, 1.0, 0, 1, 30},
        {'z', 0.1, 0.15, 3, 2, 30}, {'u', 0.4, 1.0, 0, 1, 30},  {'l', 0.5, 4.1, 0, 3, 30},
        {'l', 0.3, 3.2, 0, 1, 0},   {'l', 0.3, 3.2, 0, 1, -4},  {'l', 0.95, 3.8, 0, 0, 5},
        {'c', 0.3, 2.6, 0, -3, 5},
        {'m', -0.3, 1.0, 0, 60, 5},  // every step's 60 doublings are applied, however large
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.map) + " alpha " + std::to_string(c.alpha) + " n " + std::to_string(c.iterate));
        start(c.map, "k", c.finalTime);
        settings.x0 = c.x0;
        settings.alpha = c.alpha;
        settings.iterate = static_cast<std::int16_t>(c.iterate);
        if (c.beta != 0) settings.beta = c.beta;
        ASSERT_EQ(calctest::run(plotFirstReturn), 0);
        const std::vector<WebStep> steps = webByTheRules();
        EXPECT_EQ(savedLines(), linesOf(steps));
        if (c.alpha != 4.1) {
            EXPECT_EQ(steps.size(), static_cast<std::size_t>(std::max(c.finalTime, 0) + 1));
        }
        if (c.iterate < 1) {
            for (const WebStep& s : steps) EXPECT_EQ(s.x, c.x0);
        }
        EXPECT_EQ(calctest::finalBeeps(), 1);
        EXPECT_EQ(crt::readKey(), 'k');
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
    start('l', "k");
    ASSERT_EQ(calctest::run(plotFirstReturn), 0);
    EXPECT_EQ(savedLines()[1], "    2   0.5620951   0.1805000");
}

TEST_F(PlotFirstReturn, DrawsTheCurveTheDiagonalAndPinsSamplesOutsideTheWindow) {
    start('l', "k", 0);  // a single web step, far from the points looked at
    ASSERT_EQ(calctest::run(plotFirstReturn), 0);
    worldToScreen(0.5, 3.8 * 0.25);
    EXPECT_EQ(test::pixel(settings.screenX, settings.screenY), 15);  // the curve
    worldToScreen(0.25, 0.25);
    EXPECT_EQ(test::countPixels(settings.screenX, settings.screenY - 1, settings.screenX, settings.screenY + 1, 14),
              1);  // the diagonal
    EXPECT_EQ(test::pixel(599, 47), 14);

    // Cubic at 2.6 starts above the window: the first samples are pinned to the top edge
    // and not joined to each other; the first one is joined to the diagonal's start.
    start('c', "k", 0);
    ASSERT_EQ(calctest::run(plotFirstReturn), 0);
    EXPECT_EQ(test::countPixels(211, 47, 220, 47, 15), 0);
    EXPECT_EQ(test::countPixels(210, 48, 210, 414, 15), 414 - 48 + 1);
    worldToScreen(-1.0, 0.0);  // the curve crosses 0 there, steeply
    EXPECT_GT(test::countPixels(settings.screenX - 1, settings.screenY - 3, settings.screenX + 1, settings.screenY, 15), 3);
}

// The white pixels inside the frame, without the rows of the labels below the axis
// that runs through the middle of the windows with negative values.
std::vector<bool> whiteInsideFrame() {
    std::vector<bool> mask;
    for (int y = 47; y <= 429; ++y)
        for (int x = 210; x <= 639; ++x)
            if (y < 239 || y > 275) mask.push_back(test::pixel(x, y) == 15);
    return mask;
}

TEST_F(PlotFirstReturn, CurveOfTheNthIterateIsEverySampleJoinedByTheRules) {
    struct Case {
        char map;
        int iterate;
    } cases[] = {{'l', 5}, {'c', 3}, {'s', 2}, {'t', 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.map) + " n " + std::to_string(c.iterate));
        start(c.map, "k", 0);
        settings.iterate = static_cast<std::int16_t>(c.iterate);
        settings.x0 = std::nan("");  // the single web step draws nothing
        settings.saveData = false;
        ASSERT_EQ(calctest::run(plotFirstReturn), 0);
        const std::vector<bool> drawn = whiteInsideFrame();

        // The same curve drawn segment by segment on a cleared screen.
        graph::clearDevice();
        graph::setColor(15);
        const long double yMin = settings.worldYMin, yMax = settings.worldYMax;
        const long double h = 0.001L / c.iterate;
        worldToScreen(settings.worldXMin, settings.worldXMin);
        int px = settings.screenX, py = settings.screenY;
        auto inside = [](int y) { return settings.plotTop < y && y < settings.plotBottom; };
        for (double x = static_cast<double>(settings.worldXMin - h);;) {
            x = static_cast<double>(x + h);
            long double y = x;
            for (int i = 0; i < c.iterate; ++i) y = settings.mapFunction(y, settings.alpha, settings.beta);
            if (yMin <= y && y <= yMax)
                plotPoint(x, static_cast<double>(y), 15);
            else
                worldToScreen(x, static_cast<double>(y > yMax ? yMax : yMin));
            if (inside(py) || inside(settings.screenY)) graph::line(px, py, settings.screenX, settings.screenY);
            px = settings.screenX, py = settings.screenY;
            if (x >= settings.worldXMax) break;
        }
        const std::vector<bool> reference = whiteInsideFrame();
        EXPECT_TRUE(drawn == reference);
        EXPECT_GT(std::count(drawn.begin(), drawn.end(), true), 400);
    }
}

TEST_F(PlotFirstReturn, ChainedCurveSegmentsPaintTheSamePixelsAsTheirLines) {
    // Random walks over a few pixel columns, some steps left out (two pinned samples):
    // the chains drawn at once must cover the lines drawn one by one, and no more.
    test::startMachine();
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) { return ((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
    for (int walk = 0; walk < 50; ++walk) {
        std::vector<std::pair<calculation::ScreenPoint, calculation::ScreenPoint>> lines;
        calculation::ScreenPoint p{300 + static_cast<int>(next(3)), static_cast<int>(next(480))};
        for (int i = 0; i < 60; ++i) {
            const calculation::ScreenPoint q{next(4) == 0 ? p.x + 1 - static_cast<int>(next(3)) : p.x,
                                             static_cast<int>(next(480))};
            if (next(5) != 0) lines.push_back({p, q});
            p = q;
        }
        graph::clearDevice();
        graph::setColor(15);
        for (const auto& [from, to] : lines) graph::line(from.x, from.y, to.x, to.y);
        const std::string oneByOne = test::pixelBlock(290, 0, 310, 479);
        graph::clearDevice();
        calculation::CurveSegments segments;
        for (const auto& [from, to] : lines) segments.add(from, to);
        segments.flush();
        ASSERT_EQ(test::pixelBlock(290, 0, 310, 479), oneByOne) << "walk " << walk;
    }
}

TEST_F(PlotFirstReturn, InfiniteRunGoesPast32767StepsAndAnyKeyEndsIt) {
    struct Case {
        std::string keys;
        bool waits;
    } cases[] = {{"X", true}, {"q", false}, {"px<Enter>", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        start('l', "", 0);
        const long samples = curveSamples(0, 1);  // Logistic
        start('l', "<after:" + std::to_string(samples + 40000) + ">" + c.keys + (c.waits ? "k" : ""), 0);
        settings.infiniteCycle = true;
        ASSERT_EQ(calctest::run(plotFirstReturn), 0);
        EXPECT_TRUE(savedLines().empty());  // no data lines in an infinite run
        EXPECT_EQ(calctest::finalBeeps(), 0);
        EXPECT_EQ(graph::getColor(), colourOfStep(40000));  // the last step, t = 40000
        if (c.waits) {
            EXPECT_EQ(crt::readKey(), 'k');
        }
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotFirstReturn, LongestFiniteRunCountsPastTheSixteenBitRange) {
    start('l', "k", 32767);
    ASSERT_EQ(calctest::run(plotFirstReturn), 0);
    const std::vector<std::string> lines = savedLines();
    ASSERT_EQ(lines.size(), 32768u);
    EXPECT_EQ(lines.back().substr(0, 5), "32768");
    EXPECT_EQ(lines.back(), linesOf(webByTheRules()).back());
    EXPECT_EQ(graph::getColor(), colourOfStep(32768));
}

TEST_F(PlotFirstReturn, QuitAndPauseKeys) {
    struct Case {
        std::string keys;
        long quitStep;
    } cases[] = {{"q", 7}, {"pQ<Esc>xq", 7}, {"p<Enter><after:3>q", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        start('l', "", 20);
        const long samples = curveSamples(0, 1);  // Logistic
        start('l', "<after:" + std::to_string(samples + 7) + ">" + c.keys, 20);
        ASSERT_EQ(calctest::run(plotFirstReturn), 0);  // no wait after "q"
        EXPECT_EQ(savedLines(), linesOf(webByTheRules(c.quitStep)));
        EXPECT_EQ(savedLines().size(), static_cast<std::size_t>(c.quitStep));
        EXPECT_EQ(calctest::finalBeeps(), 1);
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotFirstReturn, StepByStepWaitsTwicePerStepButNotOnTheLast) {
    struct Case {
        std::string script;
        bool english;
        char left;  // the key the final wait leaves
    } cases[] = {
        {"abcdk", true, 'k'},   // steps 1 and 2 wait twice, step 3 is the last
        {"xak", false, 'k'},    // "a" switches stepping off in Portuguese
        {"eak", true, 'a'},     // "e" switches it off at the first wait
        {"xxq", true, 0},       // "q" at a wait ends the run after the pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        start('l', c.script, 2, c.english);
        settings.stepByStep = true;
        ASSERT_EQ(calctest::run(plotFirstReturn), 0);
        if (c.left) {
            EXPECT_EQ(crt::readKey(), c.left);
            EXPECT_EQ(savedLines(), linesOf(webByTheRules()));
        } else {
            EXPECT_EQ(savedLines(), linesOf(webByTheRules(2)));
        }
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotFirstReturn, TonesFollowEveryValueAsSixteenBitNumbers) {
    // 2x mod 1 from -0.3 doubles away below 0: 2000 x leaves the 16-bit range.
    start('m', "k", 12);
    settings.x0 = -0.3;
    settings.sound = true;
    ASSERT_EQ(calctest::run(plotFirstReturn), 0);
    std::vector<std::pair<int, long>> expected;
    for (const WebStep& s : webByTheRules()) {
        const int hz = std::abs(static_cast<std::int16_t>(static_cast<std::int64_t>(2000.0L * s.x)));
        if (hz >= 19) expected.insert(expected.end(), {{hz, 300}, {hz, 200}});
    }
    expected.push_back({1000, 100});
    std::vector<std::pair<int, long>> heard;
    for (const headless::Tone& tone : headless::tones()) heard.push_back({tone.frequencyHz, tone.durationMs});
    EXPECT_EQ(heard, expected);
    // x(6) = -19.2 (a little above, as a double): Trunc(2000 x) = -38399, 27137 as 16 bits.
    ASSERT_GT(heard.size(), 11u);
    EXPECT_EQ(heard[10], (std::pair<int, long>{27137, 300}));
}

TEST_F(PlotFirstReturn, RunawayValueEndsTheRunAsADivergence) {
    // 2x mod 1 from -0.3 doubles at every application: every finite value is kept; the
    // run ends once the state overflows, after 1026 applications (0.3 * 2^1026 is beyond
    // the largest double), in the middle of a step of the third iterate.
    for (int iterate : {1, 3}) {
        start('m', "k", 2000);
        settings.x0 = -0.3;
        settings.iterate = static_cast<std::int16_t>(iterate);
        ASSERT_EQ(calctest::run(plotFirstReturn), 0);
        const std::vector<std::string> lines = savedLines();
        EXPECT_EQ(lines, linesOf(webByTheRules()));
        ASSERT_EQ(lines.size(), iterate == 1 ? 1026u : 342u);
        EXPECT_EQ(lines.back().substr(5, 12), "        -Inf");
        if (iterate == 1) EXPECT_EQ(lines[51].substr(5, 25), "-1351079888211148.7500000");  // -0.3 * 2^52
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotFirstReturn, DefaultRunMatchesItsPicture) {
    calctest::prepare('l', 'f', "k");
    ASSERT_EQ(calctest::run(plotFirstReturn), 0);
    EXPECT_TRUE(calctest::screenMatchesFixture("first-return-logistic.png"));
}

}  // namespace
