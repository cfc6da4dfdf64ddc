#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "state/Settings.h"
#include "calculations/CalcTestSupport.h"
#include "platform/Crt.h"
#include "platform/Headless.h"
#include "plot/Calculations.h"
#include "plot/PlotFrame.h"
#include "support/Harness.h"

namespace {

using calctest::I;
using calctest::R;

struct Step {
    long t;
    double x;
};

// The run written out from the rules: steps t = 1 .. finalTime of f with alpha (no step
// for a final time below 1), the map's stop flag or a value that is no longer a finite
// double ending the run after its pass, and "q" at keyboard poll quitAtPoll (one poll
// per step).
std::vector<Step> stepsByTheRules(long long quitAtPoll = 0) {
    std::vector<Step> steps;
    if (settings.finalTime < 1) return steps;
    double x = settings.x0;
    long t = 0;
    long long polls = 0;
    for (bool stop = false; !stop;) {
        if (t == settings.finalTime - 1) stop = true;
        if (++polls == quitAtPoll) stop = true;
        ++t;
        const long double v = settings.mapFunction(x, settings.alpha, settings.beta);
        x = static_cast<double>(v);
        if (settings.mapBeyondLimit(v) || !std::isfinite(x)) stop = true;
        steps.push_back({t, x});
    }
    return steps;
}

std::vector<std::string> linesOf(const std::vector<Step>& steps) {
    std::vector<std::string> lines;
    for (const Step& s : steps) lines.push_back(I(s.t, 5) + R(s.x, 12, 7));
    return lines;
}

class PlotTimeEvolution : public ::testing::Test {
protected:
    test::TempDir dir;
    void TearDown() override { test::stopMachine(); }

    std::vector<std::string> savedLines() { return calctest::dataLinesOf(dir.read("chaos1.dsf")); }
    void start(char map, const std::string& script, int finalTime = 20, bool english = true) {
        calctest::prepare(map, 't', script, english);
        settings.finalTime = static_cast<std::int16_t>(finalTime);
        settings.saveData = true;
    }
};

TEST_F(PlotTimeEvolution, DataFileHasOneLinePerStepForEveryMap) {
    struct Case {
        char map;
        double x0, alpha, beta;
        int finalTime;
    } cases[] = {
        {'l', 0.95, 3.8, 0, 50}, {'c', 0.3, 2.6, 0, 40},  {'t', 0.3, 0.8, 0, 40},   {'m', 0.3, 1.0, 0, 40},
        {'s', 0.2, 1.0, 0, 40},  {'z', 0.1, 0.15, 3, 40}, {'u', 0.4, 1.0, 0, 40},   {'l', 0.5, 4.1, 0, 40},
        {'c', 0.5, 4.0, 0, 40},  {'l', 0.3, 3.2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.map) + " alpha " + std::to_string(c.alpha));
        start(c.map, "k", c.finalTime);
        settings.x0 = c.x0;
        settings.alpha = c.alpha;
        if (c.beta != 0) settings.beta = c.beta;
        ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
        const std::vector<Step> steps = stepsByTheRules();
        EXPECT_EQ(savedLines(), linesOf(steps));
        const bool diverges = c.alpha == 4.1 || (c.map == 'c' && c.alpha == 4.0);
        if (diverges)
            EXPECT_LT(steps.size(), 5u);
        else
            EXPECT_EQ(steps.size(), static_cast<std::size_t>(c.finalTime));
        EXPECT_EQ(calctest::finalBeeps(), 1);
        EXPECT_EQ(crt::readKey(), 'k');
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
    start('l', "k");
    ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
    EXPECT_EQ(savedLines()[0], "    1   0.1805000");
}

TEST_F(PlotTimeEvolution, DrawsADiscForEveryStepButTheLast) {
    start('l', "k", 10);
    settings.lineDots = false;
    ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
    const std::vector<Step> steps = stepsByTheRules();
    ASSERT_EQ(steps.size(), 10u);
    for (const Step& s : steps) {
        worldToScreen(s.t, s.x);
        const int colour = s.t < 10 ? 14 : 0;
        EXPECT_EQ(test::pixel(settings.screenX, settings.screenY), colour) << s.t;
        EXPECT_EQ(test::countPixels(settings.screenX - 2, settings.screenY - 2, settings.screenX + 2,
                                    settings.screenY + 2, 14),
                  s.t < 10 ? 21 : 0);
    }
    EXPECT_EQ(test::countPixels(211, 48, 639, 428, 15), 0);  // no lines

    // With lines, each disc is joined to the point before it, the first to (0, x0).
    start('l', "k", 10);
    ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
    worldToScreen(0, settings.x0);
    const int x0 = settings.screenX, y0 = settings.screenY;
    worldToScreen(1, steps[0].x);
    EXPECT_EQ(test::pixel(x0, y0), 15);
    EXPECT_GT(test::countPixels((x0 + settings.screenX) / 2 - 1, (y0 + settings.screenY) / 2 - 1,
                                (x0 + settings.screenX) / 2 + 1, (y0 + settings.screenY) / 2 + 1, 15),
              0);
}

TEST_F(PlotTimeEvolution, QuitFinishesThePassWritesItDrawsTheClosingLineAndBeeps) {
    struct Case {
        std::string script;
        bool stepping;
        int steps;
    } cases[] = {
        {"<after:5>q", false, 5},
        {"<after:3>pxQ<Esc>q", false, 3},
        {"xxq", true, 3},  // at the step wait, after the point was drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        start('l', c.script);
        settings.stepByStep = c.stepping;
        // No key is left for a wait: a run that waited would end with 66.
        ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
        const std::vector<std::string> lines = savedLines();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.steps));
        EXPECT_EQ(lines, linesOf(stepsByTheRules(c.steps)));
        EXPECT_EQ(calctest::finalBeeps(), 1);
        // The last value lies inside, above 0. A quit read before it was drawn draws the
        // closing line up to the top edge instead of its disc; one read at the step
        // wait comes after its disc.
        const Step last = stepsByTheRules(c.steps).back();
        worldToScreen(last.t, last.x);
        EXPECT_EQ(test::pixel(settings.screenX, settings.plotTop), c.stepping ? 0 : 15);
        EXPECT_EQ(test::pixel(settings.screenX, settings.screenY) == 14, c.stepping);
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotTimeEvolution, EscAndUpperCaseKeysDoNothing) {
    start('l', "<after:3><Esc><after:2>Q<after:2>P<after:2>Ok");
    ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
    EXPECT_EQ(savedLines(), linesOf(stepsByTheRules()));
    EXPECT_EQ(savedLines().size(), 20u);
    EXPECT_EQ(crt::readKey(), 'k');
}

TEST_F(PlotTimeEvolution, EachDrawnPointSoundsItsToneForThreeHundredMilliseconds) {
    start('l', "k", 8);
    settings.sound = true;
    settings.saveData = false;
    ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
    std::vector<std::pair<int, long>> expected;
    for (const Step& s : stepsByTheRules())
        if (s.t < 8) expected.push_back({std::abs(static_cast<int>(2000.0L * s.x)), 300});
    expected.push_back({1000, 100});
    std::vector<std::pair<int, long>> heard;
    for (const headless::Tone& tone : headless::tones()) heard.push_back({tone.frequencyHz, tone.durationMs});
    EXPECT_EQ(heard, expected);

    // "o" switches the sound on for the points that follow it, and erases the star.
    start('l', "<after:3>ok", 8);
    ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
    EXPECT_TRUE(settings.sound);
    heard.clear();
    for (const headless::Tone& tone : headless::tones()) heard.push_back({tone.frequencyHz, tone.durationMs});
    const std::vector<std::pair<int, long>> fromThirdStep(expected.begin() + 2, expected.end());
    EXPECT_EQ(heard, fromThirdStep);
}

TEST_F(PlotTimeEvolution, StepByStepWaitsAfterEveryStepUntilItsKey) {
    struct Case {
        std::string script;
        bool english;
        int waits;
    } cases[] = {
        {"xxek", true, 3},
        {"xxaek", true, 4},  // "a" is no step key in English
        {"xxak", false, 3},
        {"xxxxxk", true, 5},  // the last step waits too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        start('l', c.script, 5, c.english);
        settings.stepByStep = true;
        ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
        EXPECT_EQ(settings.stepByStep, c.waits == 5);
        EXPECT_EQ(crt::readKey(), 'k');  // every earlier key was read by a step wait
        EXPECT_EQ(savedLines(), linesOf(stepsByTheRules()));
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotTimeEvolution, FinalTimeBelowOneMakesNoStep) {
    for (int finalTime : {0, -5}) {
        start('l', "k", finalTime);
        ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
        EXPECT_TRUE(savedLines().empty());
        EXPECT_EQ(calctest::finalBeeps(), 1);
        EXPECT_EQ(crt::readKey(), 'k');
        std::filesystem::remove(dir.path() / "chaos1.dsf");
    }
}

TEST_F(PlotTimeEvolution, RunawayValueEndsTheRunAsADivergence) {
    // 2x mod 1 from a negative x0 doubles at every step: every finite value is kept,
    // until the state overflows the double range and the run ends there.
    start('m', "k", 2000);
    settings.x0 = -0.3;
    ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
    const std::vector<std::string> lines = savedLines();
    ASSERT_EQ(lines.size(), 1026u);  // 0.3 * 2^1026 is beyond the largest double
    EXPECT_EQ(lines, linesOf(stepsByTheRules()));
    EXPECT_EQ(lines[51], "   52-1351079888211148.7500000");
    EXPECT_EQ(lines[52], "   53-2702159776422297.5000000");
    EXPECT_EQ(lines.back(), " 1026        -Inf");
    EXPECT_EQ(calctest::finalBeeps(), 1);
}

TEST_F(PlotTimeEvolution, DefaultRunMatchesItsPicture) {
    calctest::prepare('l', 't', "k");
    ASSERT_EQ(calctest::run(plotTimeEvolution), 0);
    EXPECT_TRUE(calctest::screenMatchesFixture("time-evolution-logistic.png"));
}

}  // namespace
