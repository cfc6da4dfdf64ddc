// The Lyapunov exponent against the swept parameter: for each parameter value, iterate
// the map from x0, skip the transient, sum ln|f'(x)| over the values that follow and
// plot the mean as one point of a white polyline.
#include <cmath>
#include <algorithm>
#include <cstdint>

#include "state/Settings.h"
#include "output/DataFile.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "plot/CalculationSupport.h"
#include "plot/Calculations.h"
#include "plot/Kernels.h"
#include "plot/PlotFrame.h"
#include "plot/TwoCoreLanes.h"
#include "runtime/Cp437.h"

namespace {

using calculation::hasRunAway;
using calculation::ScreenPoint;

// The map and its derivative with the swept parameter in the place of alpha, and the
// map's divergence verdict.
struct SweptMap {
    MapFunction f, d;
    DivergenceTest diverges;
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
        const Extended next = map(x, p);
        if (map.diverges(next)) settings.stopColumn = true;
        x = static_cast<double>(next);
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

// The polyline of the exponents, column by column.
class ExponentCurve {
public:
    ExponentCurve()
        : yMin_(settings.worldYMin),
          yMax_(settings.worldYMax),
          // The polyline starts at the left end of the window, on the level of the value 0.
          previous_(calculation::screenPointOf(static_cast<double>(settings.initialParameter), 0.0)) {}

    void add(Extended p, const ColumnSum& s) {
        if (p == 0 || s.terms == 0) return;  // no exponent: nothing drawn or written

        const Extended exponent = s.sum / s.terms;
        const double wx = static_cast<double>(p);
        const ScreenPoint current = calculation::screenPointOf(wx, static_cast<double>(exponent));
        if (yMin_ < exponent && exponent < yMax_) {
            plotPoint(wx, static_cast<double>(exponent), graph::White);
            graph::line(previous_.x, previous_.y, current.x, current.y);
        } else if (!settings.stopRun) {
            // The curve leaves the frame through its top or bottom edge.
            graph::line(previous_.x, previous_.y, current.x, exponent > 0 ? settings.plotTop : settings.plotBottom);
        }
        previous_ = current;
        if (settings.saveData) writeLyapunovLine(p, exponent);
    }

private:
    Extended yMin_, yMax_;
    ScreenPoint previous_;
};

template <class Map>
void sweepColumns(const Map& map) {
    const Sweep sweep{settings.x0, settings.transient,
                      static_cast<std::int64_t>(settings.transient) + settings.pointsToPlot, settings.tolerance};
    ExponentCurve curve;
    calculation::sweepParameter([&](Extended p) { curve.add(p, runColumn(map, p, sweep)); });
}

// In lanes a column keeps its values after the transient (none at parameter 0) and sums
// ln|f'| over them once it has ended, in step order: the same terms, added in the same
// order, as the serial column adds them step by step.
struct LaneColumn {
    calculation::ColumnValues values;
    ColumnSum sum;
};
struct SumLogSlopes {
    using Result = LaneColumn;
    static calculation::ColumnValues& values(Result& result) { return result.values; }
    static bool summing(double p) { return p != 0; }
    template <class Map>
    void finish(const Map& map, Result& column, double p) const {
        ColumnSum s{0.0, 0};
        for (std::int64_t i = 0; i < column.values.count; ++i) {
            const Extended total = s.sum + ext::log(map.derivative(column.values[i], p));
            if (!ext::isnan(total)) {
                s.sum = static_cast<double>(total);
                ++s.terms;
            }
        }
        column.sum = s;
    }
};

constexpr int lyapunovLanes = 6;
// Columns this long go one at a time, reading the keyboard as they run.
constexpr std::int64_t longestLaneColumn = std::int64_t{1} << 24;
constexpr std::int64_t mostLaneValues = std::int64_t{1} << 16;

template <class Map>
void sweepInLanes(const Map& map, std::int64_t iterations) {
    using Kernel = calculation::ColumnKernel<Map, SumLogSlopes>;
    Kernel kernel{map, SumLogSlopes{}, settings.x0, settings.transient, iterations,
                  std::max<std::int64_t>(settings.pointsToPlot, 0) + 1, settings.tolerance};
    ExponentCurve curve;
    auto commit = [&](calculation::ColumnSlot<LaneColumn>& slot) {
        settings.currentParameter = slot.parameter;
        if (slot.last) settings.stopRun = true;
        calculation::replaySweepPolls(slot.iterations, [](std::int64_t, std::int64_t) {});
        settings.x = slot.x;
        settings.stopColumn = true;
        curve.add(slot.parameter, slot.result.sum);
    };
    // A column of an inlined formula is a pure function of its parameter (a bound
    // derivative reads the state in Settings), so a second core may compute columns of
    // it.
    if constexpr (calculation::twoCoresAvailable && calculation::IsInline<Map>::value) {
        if (calculation::useSecondCore && iterations >= calculation::shortestColumnOnTwoCores) {
            calculation::sweepInLanesOnTwoCores<lyapunovLanes, Kernel, LaneColumn>(kernel, commit);
            return;
        }
    }
    calculation::sweepInLanes<lyapunovLanes, Kernel, LaneColumn>(kernel, commit);
}

void sweepAllColumns() {
    const std::int64_t iterations = static_cast<std::int64_t>(settings.transient) + settings.pointsToPlot;
    if (calculation::computeInLanes && iterations <= longestLaneColumn && settings.pointsToPlot <= mostLaneValues)
        calculation::withBoundMap([&](const auto& map) { sweepInLanes(map, iterations); });
    else
        sweepColumns(SweptMap{settings.mapFunction, settings.mapDerivative, settings.mapBeyondLimit, settings.beta});
}

}  // namespace

void plotLyapunov() {
    calculation::startDataFile();
    graph::setColor(graph::White);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 2);
    graph::outTextXY(200, 10, "L");
    if (settings.modeChanged) {
        settings.worldYMin = Extended(-1.0_ext);
        settings.worldYMax = Extended(1.0_ext);
        settings.modeChanged = false;
    }
    calculation::drawParameterAxisLabel();
    calculation::setParameterWindow();
    drawAxes();  // leaves the colour white and the line style solid

    sweepAllColumns();

    calculation::finishRun(!calculation::quitWithKey(true), true);
}
