#include "plot/CalculationSupport.h"

#include <algorithm>
#include <cmath>

#include "output/DataFile.h"
#include "platform/Graph.h"
#include "platform/Pointer.h"
#include "plot/Kernels.h"
#include "plot/TwoCoreLanes.h"
#include "plot/PlotFrame.h"
#include "runtime/Cp437.h"

namespace calculation {

bool computeInLanes = true;
bool useSecondCore = true;
// Measured: columns of 150 steps (the default sweep) run a little slower on two cores
// than on one; columns of 15000 steps in about half the time.
std::int64_t shortestColumnOnTwoCores = 1000;

namespace {
constexpr char quitKey = 'q';
constexpr char pauseKey = 'p';
constexpr char soundKey = 'o';
constexpr char enterKey = 13;
constexpr char escKey = 27;

char readCalcKey() {
    settings.calcKey = static_cast<char>(crt::readKey());
    return settings.calcKey;
}

// Draws a star of the settings panel in black: the option it marked is off now (or
// the star is erased whatever the option's new state, as the sound key does).
void eraseStar(int y) {
    graph::setColor(graph::Black);
    graph::outTextXY(10, y, "*");
    graph::setColor(graph::White);
}
}  // namespace

ScreenPoint screenPointOf(double wx, double wy) {
    worldToScreen(wx, wy);
    return {settings.screenX, settings.screenY};
}

void CurveSegments::add(ScreenPoint from, ScreenPoint to) {
    if (from.x != to.x) {
        graph::line(from.x, from.y, to.x, to.y);
        return;
    }
    if (open_ && from.x == x_ && low_ <= from.y && from.y <= high_) {
        low_ = std::min(low_, to.y);
        high_ = std::max(high_, to.y);
        return;
    }
    flush();
    open_ = true;
    x_ = from.x;
    low_ = std::min(from.y, to.y);
    high_ = std::max(from.y, to.y);
}

void CurveSegments::flush() {
    if (open_) graph::line(x_, low_, x_, high_);
    open_ = false;
}

int rowBelowZero() { return zeroRow() + 3; }

void startDataFile() {
    if (!settings.saveData) return;
    openDataFile();
    writeDataHeader();
}

void setParameterWindow() {
    settings.worldXMin = static_cast<double>(static_cast<Extended>(settings.initialParameter));
    settings.worldXMax = static_cast<double>(static_cast<Extended>(settings.finalParameter));
}

int toneFrequency(Extended x) {
    const Extended hz = 2000.0_ext * x;
    if (!(ext::abs(hz) < 9.2e18_ext)) return 0;
    return static_cast<std::int16_t>(static_cast<std::int64_t>(hz));
}

void readSweepKey() {
    if (readCalcKey() == pauseKey) {
        const pointer::Elsewhere resume(pointer::KeyStroke::plain(enterKey));
        char key;
        do key = readCalcKey();
        while (key != quitKey && key != enterKey && key != escKey);
    }
    if (settings.calcKey == quitKey || settings.calcKey == escKey) settings.stopRun = true;
}

void readRunKey(bool anyKeyStops) {
    if (anyKeyStops) settings.stopRun = true;
    const char key = readCalcKey();
    if (key == pauseKey) {
        const pointer::Elsewhere resume(pointer::KeyStroke::plain(enterKey));
        char next;
        do next = readCalcKey();
        while (next != quitKey && next != enterKey);
    } else if (key == soundKey) {
        settings.sound = !settings.sound;
        eraseStar(320);
    }
    if (settings.calcKey == quitKey) settings.stopRun = true;
}

void waitForStepKey() {
    char key = readCalcKey();
    if (!settings.english && key == 'a') key = settings.calcKey = 'e';
    if (key == quitKey) {
        settings.stopRun = true;
    } else if (key == 'e') {
        settings.stepByStep = !settings.stepByStep;
        eraseStar(360);
    }
}

void finishRun(bool finalBeep, bool escQuits) {
    if (settings.saveData) closeDataFile();
    if (finalBeep) beep(1000, 100);
    // The key that ends the wait is the calculation screen's next command: a tap off its
    // commands is none.
    const pointer::Elsewhere idle{pointer::KeyStroke{}};
    if (!quitWithKey(escQuits)) crt::waitForKey();
}

}  // namespace calculation

void calculation::drawParameterAxisLabel() {
    if (static_cast<Extended>(settings.worldYMin) < 0)
        graph::outTextXY(615, rowBelowZero(), "α"_cp);
    else
        graph::outTextXY(600, settings.plotBottom + 6, "α"_cp);
}
