// The bifurcation diagram: for each value of the swept parameter, iterate the map from
// x0, skip the transient and plot the values that follow as white pixels, until the
// orbit closes a cycle, diverges or the count runs out.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

#include "state/Settings.h"
#include "output/DataFile.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "plot/CalculationSupport.h"
#include "plot/Calculations.h"
#include "plot/Kernels.h"
#include "plot/PlotFrame.h"
#include "runtime/Cp437.h"

namespace {

using calculation::hasRunAway;

// The map with the swept parameter in the place of alpha, and its divergence verdict.
struct SweptMap {
    MapFunction f;
    DivergenceTest diverges;
    Extended beta;
    Extended operator()(Extended x, Extended p) const { return f(x, p, beta); }
};

// What every column of a run reads, taken from Settings once.
struct Sweep {
    double x0;
    std::int64_t transient;
    std::int64_t iterations;  // transient + pointsToPlot
    Extended tolerance;
    double yMin, yMax;  // the vertical window, strict on both sides (exact as doubles)
    bool save;
};

// One column at parameter p. The loop keeps its values in locals; a divergence ends
// the column (settings.stopColumn) and the keyboard may set settings.stopRun. A value inside
// the window is plotPoint's white pixel: the column's screen x, and the row through
// the window's transform prepared once (a column off the screen draws nothing).
template <class Map>
void runColumn(const Map& map, Extended p, const Sweep& sweep) {
    worldToScreen(static_cast<double>(p), 0.0);  // a stored parameter is exact as a double
    const int column = settings.screenX;
    const calculation::WindowRows rows;
    std::int64_t n = 0;
    double x = sweep.x0;
    double xT = sweep.x0;  // the state after the transient; x(0) when there is none
    settings.stopColumn = false;
    settings.x = x;
    while (!settings.stopColumn) {
        if (crt::keyPressed()) calculation::readSweepKey();
        ++n;
        if (n >= sweep.iterations) settings.stopColumn = true;
        const Extended next = map(x, p);
        if (map.diverges(next)) settings.stopColumn = true;
        x = static_cast<double>(next);
        settings.x = x;
        if (hasRunAway(x)) settings.stopColumn = true;
        if (n == sweep.transient) xT = x;
        if (n > sweep.transient) {
            if (ext::abs(static_cast<Extended>(x) - xT) < sweep.tolerance) settings.stopColumn = true;
            if (sweep.yMin < x && x < sweep.yMax) graph::writeDotAbsolute(column, rows.row(x), graph::White);
            if (sweep.save && !std::isnan(x)) writeBifurcationLine(p, x);
        }
    }
}

// A bifurcation column keeps its values after the transient until it is committed.
struct KeepValues {
    using Result = calculation::ColumnValues;
    static Result& values(Result& result) { return result; }
    static constexpr bool summing(double) { return true; }
    template <class Map>
    void finish(const Map&, Result&, double) const {}
};

constexpr int bifurcationLanes = 6;

// Columns this long or with this many values go one at a time, reading the keyboard
// as they run (in lanes a column is polled only when it is committed).
constexpr std::int64_t longestLaneColumn = std::int64_t{1} << 24;
constexpr std::int64_t mostLaneValues = std::int64_t{1} << 16;

template <class Map>
void sweepInLanes(const Map& map, const Sweep& sweep) {
    using Kernel = calculation::ColumnKernel<Map, KeepValues>;
    Kernel kernel{map, KeepValues{}, sweep.x0, sweep.transient, sweep.iterations,
                  std::max<std::int64_t>(settings.pointsToPlot, 0) + 1, settings.tolerance};
    const calculation::WindowRows rows;
    calculation::sweepInLanes<bifurcationLanes, Kernel, calculation::ColumnValues>(
        kernel, [&](calculation::ColumnSlot<calculation::ColumnValues>& slot) {
            settings.currentParameter = slot.parameter;
            if (slot.last) settings.stopRun = true;
            const Extended p = slot.parameter;
            worldToScreen(static_cast<double>(p), 0.0);
            const int column = settings.screenX;
            const calculation::ColumnValues& values = slot.result;
            const std::int64_t first = slot.iterations - values.count;
            calculation::replaySweepPolls(slot.iterations, [&](std::int64_t from, std::int64_t to) {
                // The pixels of the steps from .. to in one go (only their order with the
                // keyboard polls matters), the data lines in step order.
                int pixelRows[256];
                std::size_t pixels = 0;
                for (std::int64_t n = std::max(from, first + 1); n <= to; ++n) {
                    const double x = values[n - first - 1];
                    if (sweep.yMin < x && x < sweep.yMax) {
                        pixelRows[pixels++] = rows.row(x);
                        if (pixels == std::size(pixelRows)) {
                            graph::writeDotsAbsolute(column, pixelRows, pixels, graph::White);
                            pixels = 0;
                        }
                    }
                    if (sweep.save && !std::isnan(x)) writeBifurcationLine(p, x);
                }
                graph::writeDotsAbsolute(column, pixelRows, pixels, graph::White);
            });
            settings.x = slot.x;
            settings.stopColumn = true;
        });
}

template <class Map>
void sweepColumns(const Map& map, const Sweep& sweep) {
    calculation::sweepParameter([&](Extended p) { runColumn(map, p, sweep); });
}

void sweepAllColumns() {
    const std::int64_t points = settings.pointsToPlot;
    const Sweep sweep{settings.x0,
                      settings.transient,
                      static_cast<std::int64_t>(settings.transient) + points,
                      settings.tolerance,
                      static_cast<double>(static_cast<Extended>(settings.worldYMin)),
                      static_cast<double>(static_cast<Extended>(settings.worldYMax)),
                      settings.saveData};
    if (calculation::computeInLanes && sweep.iterations <= longestLaneColumn && points <= mostLaneValues)
        calculation::withBoundMap([&](const auto& map) { sweepInLanes(map, sweep); });
    else
        sweepColumns(SweptMap{settings.mapFunction, settings.mapBeyondLimit, settings.beta}, sweep);
}

}  // namespace

void plotBifurcation() {
    calculation::startDataFile();
    graph::setColor(graph::White);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 2);
    graph::outTextXY(200, 10, "x");
    calculation::drawParameterAxisLabel();
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::outTextXY(213, 14, "*");  // beside the "x": the long-run values x*
    calculation::setParameterWindow();
    drawAxes();

    sweepAllColumns();

    calculation::finishRun(!calculation::quitWithKey(true), true);
}
