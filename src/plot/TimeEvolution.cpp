// The time evolution: x(t) against t for t = 1 .. finalTime, as yellow discs optionally
// joined by white lines, with a tone per point and step by step on request.
#include <cmath>
#include <cstdint>

#include "state/Settings.h"
#include "output/DataFile.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "plot/CalculationSupport.h"
#include "plot/Calculations.h"
#include "plot/PlotFrame.h"

namespace {

using calculation::ScreenPoint;

constexpr int discRadius = 2;
constexpr int pointToneMs = 300;

}  // namespace

void drawDisc(int colour, int radius) {
    const int previousColour = graph::getColor();
    graph::setColor(colour);
    graph::setFillStyle(graph::SolidFill, colour);
    graph::pieSlice(settings.screenX, settings.screenY, 0, 360, radius);
    graph::setColor(previousColour);
}

void plotTimeEvolution() {
    calculation::startDataFile();
    graph::setColor(graph::White);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 2);
    graph::outTextXY(200, 10, "x (t)");
    settings.worldYMin = settings.mapYMin;
    settings.worldYMax = settings.mapYMax;
    if (static_cast<Extended>(settings.worldYMin) >= 0)
        graph::outTextXY(600, settings.plotBottom + 6, "t");
    else
        graph::outTextXY(610, calculation::rowBelowZero(), "t");
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    settings.worldXMin = 0;
    settings.worldXMax = settings.finalTime;
    drawAxes();

    const Extended yMin = settings.worldYMin, yMax = settings.worldYMax;
    const Extended alpha = settings.alpha, beta = settings.beta;
    // A final time below 1 asks for no step at all: the run ends at once.
    const std::int32_t finalTime = settings.finalTime;
    settings.x = settings.x0;
    std::int32_t t = 0;
    ScreenPoint previous = finalTime >= 1 ? calculation::screenPointOf(0.0, settings.x0) : ScreenPoint{0, 0};
    settings.stopRun = finalTime < 1;

    while (!settings.stopRun) {
        if (t >= finalTime - 1) settings.stopRun = true;  // this pass is the last
        if (crt::keyPressed()) calculation::readRunKey(false);
        t += settings.timeStep;
        const Extended next = settings.mapFunction(settings.x, alpha, beta);
        if (settings.mapBeyondLimit(next)) settings.stopRun = true;  // a divergence ends the run
        const double x = settings.x = static_cast<double>(next);
        if (calculation::hasRunAway(x)) settings.stopRun = true;  // as a divergence
        const bool isNumber = !std::isnan(x);

        const ScreenPoint current = calculation::screenPointOf(t, isNumber ? x : 0.0);
        if (yMin < x && x < yMax && !settings.stopRun) {
            if (settings.lineDots) graph::line(previous.x, previous.y, current.x, current.y);
            drawDisc(graph::Yellow, discRadius);
            if (settings.sound) beep(calculation::toneFrequency(x), pointToneMs);
        } else if (isNumber && settings.lineDots && settings.stopRun && t < finalTime &&
                   (calculation::strictlyInsideFrame(previous.y) || calculation::strictlyInsideFrame(current.y))) {
            // The closing line toward the edge the last value lies beyond.
            graph::line(previous.x, previous.y, current.x, x > 0 ? settings.plotTop : settings.plotBottom);
        }
        previous = current;

        if (settings.stepByStep) calculation::waitForStepKey();
        if (settings.saveData && isNumber) writeTimeEvolutionLine(t, x);
    }

    calculation::finishRun(true, false);
}
