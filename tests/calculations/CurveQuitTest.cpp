// A high iterate makes the first-return curve cost about 1000 n^2 map applications:
// q or Esc must end such a run while the curve is still being drawn.
#include <gtest/gtest.h>

#include "state/Settings.h"
#include "calculations/CalcTestSupport.h"
#include "plot/Calculations.h"
#include "support/Harness.h"

namespace {

TEST(FirstReturnCurve, QuitKeysEndALongCurveAndTheRun) {
    for (const char* quit : {"q", "<Esc>"}) {
        test::TempDir dir;
        // The curve of the 30000th iterate would take 9e11 applications; the key comes
        // after a few samples and other keys before it are dropped.
        calctest::prepare('l', 'f', std::string("<after:50>x<after:50>") + quit);
        settings.iterate = 30000;
        settings.saveData = true;
        EXPECT_EQ(calctest::run(plotFirstReturn), 0) << quit;  // no wait for a key after a quit
        EXPECT_EQ(settings.calcKey, 'q');
        EXPECT_TRUE(calctest::dataLinesOf(dir.read("chaos1.dsf")).empty());  // header only, closed
        EXPECT_EQ(calctest::finalBeeps(), 1);  // a finite run still ends with its beep
    }
}

TEST(FirstReturnCurve, OtherKeysDuringTheCurveDoNotStopIt) {
    test::TempDir dir;
    calctest::prepare('l', 'f', "<after:20>x<Enter>");
    settings.finalTime = 3;
    settings.saveData = true;
    EXPECT_EQ(calctest::run(plotFirstReturn), 0);
    EXPECT_EQ(calctest::dataLinesOf(dir.read("chaos1.dsf")).size(), 4u);  // finalTime + 1 steps
}

}  // namespace

namespace {

long long applications = 0;
long double countedLogistic(long double x, long double a) {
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
