// A high iterate makes the first-return curve cost about 1000 n^2 map applications:
// q must end such a run while the curve is still being drawn. Every other key is left
// waiting for the web, which reads no key before its first poll.
#include <gtest/gtest.h>

#include "state/Settings.h"
#include "calculations/CalcTestSupport.h"
#include "platform/Crt.h"
#include "platform/Headless.h"
#include "plot/Calculations.h"
#include "support/Harness.h"

namespace {

TEST(FirstReturnCurve, QuitKeyEndsALongCurveAndTheRun) {
    for (const char* before : {"", "x<after:50>", "<Esc><after:50>o<after:50>"}) {
        test::TempDir dir;
        // The curve of the 30000th iterate would take 9e11 applications; the q comes
        // after a few samples, also behind other keys still waiting.
        calctest::prepare('l', 'f', std::string("<after:50>") + before + "<after:50>qk");
        settings.iterate = 30000;
        settings.saveData = true;
        EXPECT_EQ(calctest::run(plotFirstReturn), 0) << before;  // no wait for a key after a quit
        EXPECT_EQ(settings.calcKey, 'q');
        EXPECT_FALSE(settings.sound);
        EXPECT_TRUE(calctest::dataLinesOf(dir.read("chaos1.dsf")).empty());  // header only, closed
        EXPECT_EQ(calctest::finalBeeps(), 1);  // a finite run still ends with its beep
        EXPECT_FALSE(crt::keyPressed());       // the keys up to the q are taken, the next not yet given
    }
}

TEST(FirstReturnCurve, OtherKeysDuringTheCurveWaitForTheWebsFirstPoll) {
    struct Case {
        std::string script;
        bool infinite;
        std::size_t lines;  // data lines (none in an infinite run)
        bool sound;         // after the run
        char calcKey;
    } cases[] = {
        {"<after:20>x<Enter>", false, 51, false, 'x'},        // read at the web's first poll, no effect
        {"<after:20><Esc><Enter>", false, 51, false, 27},     // Esc is no quit key here
        {"<after:20>o<Enter>", false, 51, true, 'o'},         // switches the sound on
        {"<after:20>x<Enter>", true, 0, false, 'x'},          // ends an infinite web at its first poll
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + (c.infinite ? " infinite" : ""));
        test::TempDir dir;
        calctest::prepare('s', 'f', c.script);
        settings.finalTime = 50;
        settings.infiniteCycle = c.infinite;
        settings.saveData = true;
        EXPECT_EQ(calctest::run(plotFirstReturn), 0);
        EXPECT_EQ(calctest::dataLinesOf(dir.read("chaos1.dsf")).size(), c.lines);
        EXPECT_EQ(settings.sound, c.sound);
        EXPECT_EQ(settings.calcKey, c.calcKey);
        EXPECT_EQ(headless::tones().size() > 1, c.sound);  // the web's tones besides the final beep
        if (c.infinite) EXPECT_EQ(settings.x, static_cast<double>(settings.mapFunction(settings.x0, settings.alpha, settings.beta)));
        EXPECT_EQ(crt::readKey(), 13);  // the key that ended the wait is still there
    }
}

}  // namespace

namespace {

long long applications = 0;
long double countedLogistic(long double x, long double a, long double) {
    ++applications;
    return (a * x) * (1.0L - x);
}

// Samples that run away are pinned at once: the curve does not go on iterating
// infinities (which the FPU handles very slowly) for the rest of the n applications.
TEST(FirstReturnCurve, RunawaySamplesStopIteratingAndArePinned) {
    test::TempDir dir;
    calctest::prepare('l', 'f', "<Enter>");
    settings.alpha = 436;
    settings.iterate = 889;
    settings.finalTime = 1;
    settings.mapFunction = countedLogistic;
    applications = 0;
    EXPECT_EQ(calctest::run(plotFirstReturn), 0);
    const long long samples = 1000LL * 889;
    EXPECT_GT(applications, samples);
    EXPECT_LT(applications, samples * 20);  // a few applications per sample, not 889
}

}  // namespace
