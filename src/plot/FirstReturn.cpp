// The first-return (web) diagram of the n-th iterate: the curve x(t+n) = f^n(x(t)) in
// white, the diagonal in yellow, and the trajectory from x0 as a web of vertical and
// horizontal segments between them, in colours that change every 30 steps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "state/Settings.h"
#include "output/DataFile.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "plot/CalculationSupport.h"
#include "plot/Calculations.h"
#include "maps/MapCatalogue.h"
#include "plot/Kernels.h"
#include "plot/PlotFrame.h"
#include "runtime/NumberText.h"

namespace {

using calculation::ScreenPoint;

constexpr int verticalToneMs = 300;
constexpr int horizontalToneMs = 200;
constexpr int stepsPerColour = 30;

// One application of the map with the run's alpha and beta, and its divergence verdict.
struct RunMap {
    MapFunction f;
    DivergenceTest diverges;
    Extended alpha, beta;
    Extended operator()(Extended x) const { return f(x, alpha, beta); }
};

using calculation::strictlyInsideFrame;
using calculation::withinFrame;

// count applications of the map. Kept out of line: inside the curve's loop the
// compiler would pass the value through memory in a way that stalls every call.
template <class Map>
[[gnu::noinline]] Extended applyTimes(const Map& map, Extended y, int count) {
    for (int i = 0; i < count; ++i) y = map(y);
    return y;
}

// Whether a "q" is among the waiting keys; if so it is read, with every key before it.
bool quitKeyWaiting() {
    const std::size_t waiting = crt::keysWaiting();
    for (std::size_t i = 0; i < waiting; ++i)
        if (crt::peekKey(i) == 'q') {
            for (std::size_t k = 0; k <= i; ++k) settings.calcKey = static_cast<char>(crt::readKey());
            return true;
        }
    return false;
}

// The curve of f^n (n applications of the map), sampled every h from worldXMin to the
// first sample at or past worldXMax. Samples outside the vertical window are pinned to
// its edge; two pinned samples in a row are not joined. A high iterate makes the curve
// cost about 1000 n^2 map applications (hours for n in the thousands), so the keyboard
// looked at once a sample, without reading it: a "q" among the waiting keys abandons
// the curve and the whole run, as a quit, and is taken with the keys typed before it.
// Without a "q" every key stays waiting, unread, for the web's first poll. False when
// the run was abandoned.
template <class Map>
bool drawCurve(const Map& map, int applications, Extended h, ScreenPoint previous) {
    const Extended yMin = settings.worldYMin, yMax = settings.worldYMax;
    const double xMax = settings.worldXMax;
    calculation::CurveSegments segments;
    double x = static_cast<double>(settings.worldXMin - h);
    for (;;) {
        const double before = x;
        x = static_cast<double>(x + h);
        settings.x = x;
        Extended y = x;
        // The applications go in blocks: after each, a sample that has run away stays
        // pinned to the edge it lies beyond (going on would only iterate infinities,
        // which the FPU handles very slowly), and the keyboard stays looked at.
        for (int done = 0, block = 0; done < applications; ++block) {
            const int count = std::min(applications - done, 8);
            y = applyTimes(map, y, count);
            done += count;
            if (calculation::hasRunAway(y)) break;
            if ((block & 127) == 127) (void)crt::keyPressed();
        }

        ScreenPoint current;
        if (yMin <= y && y <= yMax) {
            plotPoint(x, static_cast<double>(y), graph::White);
            current = {settings.screenX, settings.screenY};
        } else {
            // Pinned to the edge the sample lies beyond (the bottom for one that is no number).
            current = calculation::screenPointOf(x, static_cast<double>(y > yMax ? yMax : yMin));
        }
        if (strictlyInsideFrame(previous.y) || strictlyInsideFrame(current.y)) segments.add(previous, current);
        previous = current;
        if (crt::pollKeys() && quitKeyWaiting()) {
            segments.flush();
            return false;
        }
        // The last sample is the first at or beyond the right end (or one that no
        // longer moves, which a range far from 0 could otherwise make endless).
        if (!(x < xMax) || x == before) break;
    }
    segments.flush();
    return true;
}

// The curve with its samples computed in lanes: curveLanes samples at a time go through
// their applications side by side (blocks of 8, a sample that runs away stops there,
// as above), then each is drawn in order with the keyboard polls the serial loop makes
// for it: one for every 128 blocks it went through, and the one after it is drawn. A
// quit drops the samples computed ahead.
constexpr int curveLanes = 4;

template <class Map>
bool drawCurveInLanes(const Map& map, Extended alpha, int applications, Extended h, ScreenPoint previous) {
    const Extended yMin = settings.worldYMin, yMax = settings.worldYMax;
    const double xMax = settings.worldXMax;
    calculation::CurveSegments segments;
    const WorldTransform transform;
    const double yMaxAsDouble = static_cast<double>(yMax), yMinAsDouble = static_cast<double>(yMin);
    double x = static_cast<double>(settings.worldXMin - h);
    for (bool lastSample = false; !lastSample;) {
        // The next samples' abscissas, up to the last one.
        double xs[curveLanes];
        int samples = 0;
        while (samples < curveLanes && !lastSample) {
            const double before = x;
            x = static_cast<double>(x + h);
            xs[samples++] = x;
            lastSample = !(x < xMax) || x == before;
        }
        for (int j = samples; j < curveLanes; ++j) xs[j] = xs[0];  // idle lanes repeat a sample

        Extended y[curveLanes];
        std::int64_t polls[curveLanes];
        bool moving[curveLanes];
        for (int j = 0; j < curveLanes; ++j) y[j] = xs[j], polls[j] = 0, moving[j] = true;
        bool allMoving = true;
        for (int done = 0, block = 0; done < applications; ++block) {
            const int count = std::min(applications - done, 8);
            if (allMoving) {
                for (int i = 0; i < count; ++i) {
#pragma GCC unroll 8
                    for (int j = 0; j < curveLanes; ++j) y[j] = map.value(y[j], alpha);
                }
            } else {
                for (int i = 0; i < count; ++i)
                    for (int j = 0; j < curveLanes; ++j)
                        if (moving[j]) y[j] = map.value(y[j], alpha);
            }
            done += count;
            bool any = false;
            for (int j = 0; j < curveLanes; ++j) {
                if (!moving[j]) continue;
                if (calculation::hasRunAway(y[j])) {
                    moving[j] = allMoving = false;
                    polls[j] = block / 128;  // the blocks before this one
                } else {
                    any = true;
                }
            }
            if (!any) break;
        }
        for (int j = 0; j < curveLanes; ++j)
            if (moving[j]) polls[j] = ((applications + 7) / 8) / 128;

        for (int j = 0; j < samples; ++j) {
            crt::pollsUntilKey(polls[j]);
            settings.x = xs[j];
            // plotPoint, or the pinned point, through the transform read once.
            const bool inside = yMin <= y[j] && y[j] <= yMax;
            const double wy = inside ? static_cast<double>(y[j]) : y[j] > yMax ? yMaxAsDouble : yMinAsDouble;
            transform.toScreen(xs[j], wy, settings.screenX, settings.screenY);
            if (inside) graph::writeDotAbsolute(settings.screenX, settings.screenY, graph::White);
            const ScreenPoint current{settings.screenX, settings.screenY};
            if (strictlyInsideFrame(previous.y) || strictlyInsideFrame(current.y)) segments.add(previous, current);
            previous = current;
            if (crt::pollKeys() && quitKeyWaiting()) {
                segments.flush();
                return false;
            }
        }
    }
    segments.flush();
    return true;
}

// One step of the web: n applications of the map, each stored as a double. A value
// that runs away ends the run as a divergence does; the applications stop there.
template <class Map>
void applyIterate(const Map& map, int iterate) {
    for (int i = 1; i <= iterate; ++i) {
        const Extended next = map(settings.x);
        if (map.diverges(next)) settings.stopRun = true;  // the run ends after this step
        settings.x = static_cast<double>(next);
        if ((i & 1023) == 0) (void)crt::keyPressed();  // the keyboard stays looked at
        if (calculation::hasRunAway(settings.x)) {
            settings.stopRun = true;
            break;
        }
    }
}

template <class Map>
void drawWeb(const Map& map, int iterate) {
    const bool infinite = settings.infiniteCycle;
    const std::int64_t finalTime = settings.finalTime;
    settings.x = settings.x0;
    Extended previousValue = settings.x0;  // x(t-1)
    std::int64_t t = 0;  // wider than the 16-bit counter, so an endless run never wraps
    ScreenPoint previous = calculation::screenPointOf(settings.x0, 0.0);  // level of 0
    graph::setColor(graph::LightBlue);
    settings.stopRun = false;

    while (!settings.stopRun) {
        if (!infinite && t >= finalTime) settings.stopRun = true;  // this pass is the last
        if (crt::keyPressed()) calculation::readRunKey(infinite);
        t += settings.timeStep;
        const int colour = static_cast<int>((t / stepsPerColour + 9) % 15);
        graph::setColor(colour == 0 ? graph::White : colour);
        if (t > 1) previous = calculation::screenPointOf(settings.x, settings.x);  // on the diagonal

        applyIterate(map, iterate);
        const double x = settings.x;
        const bool isNumber = !std::isnan(x);
        const ScreenPoint current = calculation::screenPointOf(isNumber ? x : 0.0, isNumber ? x : 0.0);
        const bool drawn = isNumber && withinFrame(previous.y) && withinFrame(current.y);

        if (drawn) graph::line(previous.x, previous.y, previous.x, current.y);  // to the curve
        if (settings.sound) beep(calculation::toneFrequency(x), verticalToneMs);
        if (settings.stepByStep && !settings.stopRun) calculation::waitForStepKey();
        if (drawn) graph::line(previous.x, current.y, current.x, current.y);  // back to the diagonal
        if (settings.sound) beep(calculation::toneFrequency(x), horizontalToneMs);
        if (settings.stepByStep && !settings.stopRun) calculation::waitForStepKey();

        if (settings.saveData && !infinite && isNumber) writeFirstReturnLine(t, x, previousValue);
        previousValue = x;
    }
}

template <class Map>
void drawCurveAndWeb(const Map& map) {
    // The diagonal, from the lower-left corner of the range to the upper-right one.
    const ScreenPoint start = calculation::screenPointOf(settings.worldXMin, settings.worldXMin);
    const ScreenPoint end = calculation::screenPointOf(settings.worldXMax, settings.worldXMax);
    graph::setColor(graph::Yellow);
    graph::line(start.x, start.y, end.x, end.y);
    graph::setColor(graph::White);

    // f^n leaves the value unchanged for n below 1: its curve is the diagonal, sampled
    // as finely as f's (a step of 0.001/n would never reach the right end).
    const int iterate = settings.iterate;
    constexpr Extended step = 0.001_ext;
    const Extended h = step / (iterate >= 1 ? iterate : 1);
    bool drawn;
    if (calculation::computeInLanes)
        calculation::withBoundMap([&](const auto& kernelMap) {
            drawn = drawCurveInLanes(kernelMap, settings.alpha, iterate, h, start);
        });
    else
        drawn = drawCurve(map, iterate, h, start);
    if (drawn) drawWeb(map, iterate);
}

}  // namespace

void plotFirstReturn() {
    calculation::startDataFile();
    graph::setColor(graph::White);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 2);
    graph::outTextXY(200, 10, "x(t+");
    const std::string iterateText = integerText(settings.iterate);
    graph::outTextXY(248, 10, iterateText);
    graph::outTextXY(248 + graph::textWidth(iterateText), 10, ")");
    settings.worldYMin = settings.mapYMin;
    settings.worldYMax = settings.mapYMax;
    if (static_cast<Extended>(settings.worldYMin) >= 0)
        graph::outTextXY(570, settings.plotBottom + 8, "x(t)");
    else
        graph::outTextXY(600, calculation::rowBelowZero(), "x(t)");
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    applyFirstReturnRange();
    drawAxes();

    drawCurveAndWeb(RunMap{settings.mapFunction, settings.mapBeyondLimit, settings.alpha, settings.beta});

    calculation::finishRun(!settings.infiniteCycle, false);
}
