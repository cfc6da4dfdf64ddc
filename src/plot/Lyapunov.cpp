// The Lyapunov exponent against the swept parameter: for each parameter value, iterate
// the map from x0, skip the transient, sum ln|f'(x)| over the values that follow and
// plot the mean as one point of a white polyline.
#include <cmath>
#include <cstdint>

#include "state/Settings.h"
#include "output/DataFile.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "plot/CalculationSupport.h"
#include "plot/Calculations.h"
#include "plot/PlotFrame.h"
#include "runtime/Cp437.h"

namespace {

using calculation::hasRunAway;
using calculation::ScreenPoint;

// The map and its derivative with the swept parameter in the place of alpha.
struct OneParameterMap {
    MapFunction f, d;
    Extended operator()(Extended x, Extended p) const { return f(x, p); }
    Extended derivative(Extended x, Extended p) const { return d(x, p); }
};
struct TwoParameterMap {
    MapFunction2 f, d;
    Extended beta;
    Extended operator()(Extended x, Extended p) const { return f(x, p, beta); }
    Extended derivative(Extended x, Extended p) const { return d(x, p, beta); }
};

struct Sweep {
    double x0;
    std::int64_t transient;
    std::int64_t iterations;  // transient + pointsToPlot
    Extended tolerance;
};

// The sum of ln|f'| over a column and the number of terms in it.
struct ColumnSum {
    double sum;
    std::int64_t terms;
};

// One column at parameter p. A derivative of 0 makes the sum minus infinity, where it
// stays; a term that would make it NaN (an infinite term of the other sign, or a
// derivative of a value that is no number) is left out and not counted.
template <class Map>
ColumnSum runColumn(const Map& map, Extended p, const Sweep& sweep) {
    const bool summing = p != 0;
    std::int64_t n = 0;
    double x = sweep.x0;
    double xT = sweep.x0;  // the state after the transient; x(0) when there is none
    ColumnSum s{0.0, 0};
    settings.stopColumn = false;
    settings.x = x;
    while (!settings.stopColumn) {
        if (crt::keyPressed()) calculation::readSweepKey();
        ++n;
        if (n >= sweep.iterations) settings.stopColumn = true;
        x = static_cast<double>(map(x, p));
        settings.x = x;  // the derivative is taken at the state in Settings
        if (hasRunAway(x)) settings.stopColumn = true;
        if (n == sweep.transient) xT = x;
        if (n > sweep.transient && summing) {
            const Extended total = s.sum + ext::log(map.derivative(x, p));
            if (!ext::isnan(total)) {
                s.sum = static_cast<double>(total);
                ++s.terms;
            }
            if (ext::abs(static_cast<Extended>(x) - xT) < sweep.tolerance) settings.stopColumn = true;
        }
    }
    return s;
}

template <class Map>
void sweepColumns(const Map& map) {
    const Sweep sweep{settings.x0, settings.transient,
                      static_cast<std::int64_t>(settings.transient) + settings.pointsToPlot, settings.tolerance};
    const Extended yMin = settings.worldYMin, yMax = settings.worldYMax;
    // The polyline starts at the left end of the window, on the level of the value 0.
    ScreenPoint previous = calculation::screenPointOf(static_cast<double>(settings.initialParameter), 0.0);

    calculation::sweepParameter([&](Extended p) {
        const ColumnSum s = runColumn(map, p, sweep);
        if (p == 0 || s.terms == 0) return;  // no exponent: nothing drawn or written

        const Extended exponent = s.sum / s.terms;
        const double wx = static_cast<double>(p);
        const ScreenPoint current = calculation::screenPointOf(wx, static_cast<double>(exponent));
        if (yMin < exponent && exponent < yMax) {
            plotPoint(wx, static_cast<double>(exponent), graph::White);
            graph::line(previous.x, previous.y, current.x, current.y);
        } else if (!settings.stopRun) {
            // The curve leaves the frame through its top or bottom edge.
            graph::line(previous.x, previous.y, current.x, exponent > 0 ? settings.plotTop : settings.plotBottom);
        }
        previous = current;
        if (settings.saveData) writeLyapunovLine(p, exponent);
    });
}

}  // namespace

void plotLyapunov() {
    calculation::startDataFile();
    graph::setColor(graph::White);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 2);
    graph::outTextXY(200, 10, "L");
    if (settings.modeChanged) {
        settings.worldYMin = Extended(-1.0L);
        settings.worldYMax = Extended(1.0L);
        settings.modeChanged = false;
    }
    calculation::drawParameterAxisLabel();
    calculation::setParameterWindow();
    drawAxes();  // leaves the colour white and the line style solid

    if (settings.twoParameters)
        sweepColumns(TwoParameterMap{settings.mapFunction2, settings.mapDerivative2, settings.beta});
    else
        sweepColumns(OneParameterMap{settings.mapFunction, settings.mapDerivative});

    calculation::finishRun(!calculation::quitWithKey(true), true);
}
