#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/Panels.h"
#include "state/Settings.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "plot/Calculations.h"
#include "runtime/ProgramExit.h"
#include "runtime/SixByteReal.h"
#include "support/Harness.h"

namespace {

// The settings that the zoom reads and writes.
struct Ranges {
    long double initial, final, step, yMin, yMax;
    int points;
    bool operator==(const Ranges&) const = default;
};

Ranges ranges() {
    return {settings.initialParameter, settings.finalParameter, settings.parameterStep,
            settings.worldYMin,        settings.worldYMax,      settings.pointsToPlot};
}

// A value as the zoom stores it.
long double stored(long double v) { return SixByteReal(v); }

std::string repeat(const std::string& keys, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += keys;
    return s;
}

int tonesOf(int frequencyHz, int durationMs) {
    int n = 0;
    for (const headless::Tone& t : headless::tones())
        n += t.frequencyHz == frequencyHz && t.durationMs == durationMs;
    return n;
}
int refusalTones() { return tonesOf(1000, 300); }

// The message strip, as one string of pixels.
std::string messageStrip() { return test::pixelBlock(0, 467, 639, 479); }

// The message strip shows exactly this text at x = 5.
void expectMessage(std::string_view text) {
    const std::string shown = messageStrip();
    showMessage(text, 5, 15);
    const std::string expected = messageStrip();
    int differing = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i];
    EXPECT_EQ(differing, 0) << "pixels of the message strip differ from the text expected";
}

// The machine with the start-up Logistic bifurcation diagram on the screen (as far as
// the zoom can tell): ranges 3..4 and 0..1, settings unchanged since the run.
class Zoom : public ::testing::Test {
protected:
    void start(const std::string& script, char mode = 'b') {
        test::startMachine(script);
        settings.plotMode = mode;
        settings.settingsChanged = false;
        settings.worldXMin = settings.initialParameter;
        settings.worldXMax = settings.finalParameter;
        before = ranges();
    }
    // Runs the selection; the script must end it.
    void select() {
        try {
            selectZoomRegion();
        } catch (const ProgramExit& e) {
            FAIL() << "the zoom waited for a key after the script ended (exit " << e.code << ")";
        }
    }
    void TearDown() override { test::stopMachine(); }
    Ranges before{};
};

TEST_F(Zoom, EnterStraightAwayKeepsEveryRange) {
    start("<Enter>");
    settings.zoomFlag = true;
    select();
    EXPECT_EQ(ranges(), before);
    EXPECT_FALSE(settings.zoomFlag);
    EXPECT_EQ(refusalTones(), 0);
}

TEST_F(Zoom, MinusShrinksByOnePercentOnEverySide) {
    start("-<Enter>");
    select();
    const Ranges r = ranges();
    EXPECT_EQ(r.initial, stored(3.0L + 0.01L));
    EXPECT_EQ(r.final, stored(4.0L - 0.01L));
    EXPECT_EQ(r.yMin, stored(0.01L));
    EXPECT_EQ(r.yMax, stored(1.0L - 0.01L));
    EXPECT_EQ(r.points, 51);  // 50 * 1 / 0.98 = 51.02, truncated
    EXPECT_NEAR(static_cast<double>(r.step), 0.001 * 0.98, 1e-12);
    EXPECT_FALSE(settings.zoomFlag);
}

// "+" from the start: the right edge already lies on the frame and the lower edge within
// two pixels of it, so only the left and the top move out.
TEST_F(Zoom, PlusFromTheStartWidensLeftAndTopOnly) {
    start("+<Enter>");
    select();
    const Ranges r = ranges();
    EXPECT_EQ(r.initial, stored(3.0L - 0.01L));
    EXPECT_EQ(r.final, before.final);
    EXPECT_EQ(r.yMin, before.yMin);
    EXPECT_EQ(r.yMax, stored(1.0L + 0.01L));
    EXPECT_EQ(r.points, 49);  // 50 / 1.01
    EXPECT_NEAR(static_cast<double>(r.step), 0.001 * 1.01, 1e-12);
}

TEST_F(Zoom, EscAfterMovesChangesNothing) {
    start("--<Left><Up><PgDn><End><Home>+<Esc>");
    select();
    EXPECT_EQ(ranges(), before);
    EXPECT_TRUE(settings.zoomFlag);
}

// Zooming in vertically by about k multiplies the points per column by about k.
TEST_F(Zoom, PointsFollowTheVerticalMagnification) {
    start(repeat("<PgDn>", 20) + "<Enter>");  // height 1 - 0.4 = 0.6
    select();
    EXPECT_EQ(settings.pointsToPlot, 83);  // 50 / 0.6 = 83.3
    EXPECT_EQ(settings.initialParameter, before.initial);
    EXPECT_EQ(settings.finalParameter, before.final);
    EXPECT_EQ(static_cast<long double>(settings.parameterStep), before.step);
}

// A count that would pass the 32-bit range stays at its largest value instead of
// wrapping to a negative one.
TEST_F(Zoom, PointsSaturateInsteadOfWrapping) {
    start(repeat("<PgDn>", 40) + "<Enter>");  // five times the points
    settings.pointsToPlot = 2'000'000'000;
    select();
    EXPECT_EQ(settings.pointsToPlot, 2'147'483'647);
}

// Each upper-case letter whose code is a scan code moves the box like that key.
TEST_F(Zoom, UpperCaseLettersActAsTheirScanCodes) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"G", "<Home>"}, {"H", "<Up>"},    {"I", "<PgUp>"}, {"K", "<Left>"},
        {"M", "<Right>"}, {"O", "<End>"}, {"P", "<Down>"}, {"Q", "<PgDn>"},
    };
    for (const auto& [letter, named] : pairs) {
        // Two shrinks first, so that every move has room.
        start("--" + letter + "<Enter>");
        select();
        const Ranges byLetter = ranges();
        start("--" + named + "<Enter>");
        select();
        const Ranges byKey = ranges();
        EXPECT_EQ(byLetter, byKey) << letter << " and " << named;
        EXPECT_NE(byKey, before) << named << " moved nothing";
    }
}

// End and PgDn sound the refusal tone once the box has no width or height left; the
// box shrinks by about 7.8 pixels a press horizontally, 7.6 vertically, so 50 presses
// use it up.
TEST_F(Zoom, EndAndPgDnBeepOnlyWhenNothingIsLeft) {
    for (const std::string k : {"<End>", "<PgDn>"}) {
        start(repeat(k, 45) + "<Esc>");
        select();
        EXPECT_EQ(refusalTones(), 0) << k;
        start(repeat(k, 60) + "<Esc>");
        select();
        EXPECT_GE(refusalTones(), 9) << k;
        EXPECT_LE(refusalTones(), 11) << k;
        EXPECT_EQ(ranges(), before) << k;
    }
}

// "-" stops silently; Enter on a selection with no width and height is refused with
// the tone and the selection goes on: the next key still acts.
TEST_F(Zoom, EnterOnAnEmptySelectionIsRefused) {
    start(repeat("-", 60) + "<Enter><Esc>");
    select();
    EXPECT_EQ(refusalTones(), 1);
    EXPECT_EQ(ranges(), before);
    EXPECT_TRUE(settings.zoomFlag);  // left with the Esc after the refused Enter
}

// A selection shrunk to nothing with End is refused; widening it again with Home makes
// it acceptable, with the ranges in order.
TEST_F(Zoom, EmptySelectionIsRefusedUntilWidenedAgain) {
    start(repeat("<End>", 52) + "<Enter>" + repeat("<Home>", 10) + "<Enter>");
    select();
    EXPECT_EQ(refusalTones(), 2 + 1);  // two End presses past the empty box, one Enter
    EXPECT_LT(settings.initialParameter, settings.finalParameter);
    EXPECT_GT(static_cast<long double>(settings.parameterStep), 0);
    EXPECT_FALSE(settings.zoomFlag);
}

TEST_F(Zoom, TheCommandLineAndTheBoxErasedAfterwards) {
    start("-<Left><Esc>");
    // Something to draw over: a white diagonal through the plot area.
    graph::setColor(15);
    graph::line(210, 47, 599, 429);
    const std::string plotArea = test::pixelBlock(163, 10, 638, 466);
    select();
    EXPECT_EQ(test::pixelBlock(163, 10, 638, 466), plotArea) << "the XOR box left traces";
    expectMessage("Commands: +/- (zoom out/in)  \x18\x19\x1A\x1B Home End PgUp PgDn Enter Esc");
}

TEST_F(Zoom, CommandLineInPortuguese) {
    start("<Esc>");
    settings.english = false;
    select();
    expectMessage("Comandos: +/- (zoom fora/dentro)  \x18\x19\x1A\x1B Home End PgUp PgDn Enter Esc");
}

// drawZoomBox draws the box of the selection dotted in XOR mode; a second call erases it.
TEST_F(Zoom, BoxIsDottedAndErasesItself) {
    start("<Esc>");
    select();  // leaves the box at its start: (211, 428) to (599, 48)
    graph::setLineStyle(graph::DottedLn, 0, graph::NormWidth);
    graph::setWriteMode(graph::XorPut);
    const std::string screen = test::pixelBlock(0, 0, 639, 479);
    drawZoomBox(15);
    const int top = test::countPixels(211, 48, 599, 48, 15);
    EXPECT_GT(top, 100);
    EXPECT_LT(top, 389) << "the box should be dotted";
    EXPECT_GT(test::countPixels(211, 48, 211, 428, 15), 100);
    EXPECT_GT(test::countPixels(211, 428, 599, 428, 15), 100);
    EXPECT_GT(test::countPixels(599, 48, 599, 428, 15), 100);
    drawZoomBox(15);
    EXPECT_EQ(test::pixelBlock(0, 0, 639, 479), screen);
}

struct Refusal {
    char mode;
    bool settingsChanged;
    bool english;
    std::string message;
};

// The refusals show their message, consume one whole key (an extended one too) and
// change nothing; the next key is left for the command loop.
TEST_F(Zoom, RefusalsShowTheirMessageAndConsumeTheKey) {
    const std::vector<Refusal> cases = {
        {'b', true, true, "You must first plot the graphics! Press any key..."},
        {'y', true, false, "Primeiro fa\x87" "a o gr\xA0" "fico! Aperte qualquer tecla..."},
        {'t', false, true, "Zoom not available in this mode! Press any key..."},
        {'f', true, false, "Zoom nao dispon\xA1vel neste modo! Aperte qualquer tecla..."},
    };
    for (const Refusal& c : cases) {
        for (const std::string firstKey : {"x", "<Down>"}) {
            start(firstKey + "q", c.mode);
            settings.settingsChanged = c.settingsChanged;
            settings.english = c.english;
            settings.zoomFlag = true;
            select();
            SCOPED_TRACE(std::string(1, c.mode) + " " + firstKey);
            expectMessage(c.message);
            EXPECT_EQ(crt::readKey(), 'q');
            EXPECT_EQ(ranges(), before);
            EXPECT_TRUE(settings.zoomFlag);
            EXPECT_EQ(refusalTones(), 0);
        }
    }
}

// The whole program: after an accepted zoom the diagram is drawn again at once; after
// Esc it is not. Each finished run ends with 1000 Hz for 100 ms.
class ZoomScenario : public ::testing::Test {
protected:
    void TearDown() override { test::stopMachine(); }
    int runs() { return tonesOf(1000, 100); }
};

TEST_F(ZoomScenario, EnterRedrawsWithTheSameRanges) {
    test::TempDir dir;
    EXPECT_EQ(test::runProgram("<Enter><Enter>z<Enter><Esc>q"), 0);
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(settings.initialParameter, stored(3));
    EXPECT_EQ(settings.finalParameter, stored(4));
    EXPECT_EQ(settings.parameterStep, stored(0.001L));
    EXPECT_EQ(settings.pointsToPlot, 50);
}

TEST_F(ZoomScenario, EscDoesNotRedraw) {
    test::TempDir dir;
    EXPECT_EQ(test::runProgram("<Enter><Enter>z-<Esc><Esc>q"), 0);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(settings.initialParameter, stored(3));
    EXPECT_EQ(settings.pointsToPlot, 50);
}

TEST_F(ZoomScenario, ZoomedLyapunovDiagramIsDrawnInTheNewWindow) {
    test::TempDir dir;
    EXPECT_EQ(test::runProgram("<Enter>y<Enter>z--<Enter><Esc>q"), 0);
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(settings.initialParameter, stored(stored(3.0L + 0.01L) + 0.01L));
    EXPECT_EQ(settings.worldXMin, static_cast<double>(static_cast<long double>(settings.initialParameter)));
    EXPECT_EQ(settings.worldXMax, static_cast<double>(static_cast<long double>(settings.finalParameter)));
}

TEST_F(ZoomScenario, RefusedBeforeTheFirstRunAndNothingIsDrawn) {
    test::TempDir dir;
    EXPECT_EQ(test::runProgram("<Enter>zx<Esc>q"), 0);
    EXPECT_EQ(runs(), 0);
}

}  // namespace
