// The bifurcation diagram: for each value of the swept parameter, iterate the map from
// x0, skip the transient and plot the values that follow as white pixels, until the
// orbit closes a cycle, diverges or the count runs out.
#include <cmath>
#include <cstdint>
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

// The map with the swept parameter in the place of alpha: f(x, p) or f(x, p, beta).
struct OneParameterMap {
    MapFunction f;
    Extended operator()(Extended x, Extended p) const { return f(x, p); }
};
struct TwoParameterMap {
    MapFunction2 f;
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

// One column at parameter p. The loop keeps its values in locals; the map may set
// settings.stopColumn (divergence) and the keyboard settings.stopRun. A value inside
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
        x = static_cast<double>(map(x, p));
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

// Whether a kernel map has its formula inlined (and so may be evaluated again freely).
template <class Map>
struct IsInline : std::false_type {};
template <class Formula>
struct IsInline<calculation::InlineMap<Formula>> : std::true_type {};

// The columns in lanes: the values after the transient are kept until the column is
// committed, then plotted and written in step order between the keyboard polls.
template <class Map>
struct BifurcationKernel {
    using Values = std::vector<double>;
    Map map;
    double x0;
    std::int64_t transient, iterations;
    Extended tolerance;

    struct Lane {
        double x, xT;
        std::int64_t n;
        Extended p;
        bool ended;
    };
    void start(Lane& lane, Extended p, Values& values) const {
        lane = {x0, x0, 0, p, false};
        values.clear();
    }
    [[gnu::always_inline]] bool step(Lane& lane, Values& values) const {
        const std::int64_t n = ++lane.n;
        bool diverged;
        const double x = static_cast<double>(map.apply(lane.x, lane.p, diverged));
        lane.x = x;
        bool last = (n >= iterations) | diverged | hasRunAway(x);
        if (n == transient) lane.xT = x;
        if (n > transient) {
            last |= ext::abs(static_cast<Extended>(x) - lane.xT) < tolerance;
            values.push_back(x);
        }
        lane.ended = last;
        return last;
    }
    bool ended(const Lane& lane) const { return lane.ended; }

    // The value of the lane's last step in extended precision, computed again from x0.
    Extended lastValue(const Lane& lane) const {
        double x = x0;
        bool diverged;
        for (std::int64_t n = 1; n < lane.n; ++n) x = static_cast<double>(map.apply(x, lane.p, diverged));
        return map.apply(x, lane.p, diverged);
    }

    template <std::size_t Lanes>
    void runUntilOneEnds(std::array<Lane, Lanes>& lanes, std::array<Values*, Lanes>& results) const {
        if constexpr (IsInline<Map>::value) {
            // Stretches of the transient where no lane records xT or ends by its count:
            // only the map, the state stored as a double and the divergence test, done on
            // the stored double: |x| below the limit (or finite, for a map without one)
            // means the extended value was within it. A lane that fails it ends there.
            const std::int64_t plainEnd = std::min(transient, iterations) - 1;
            const double limit = Map::limitAsDouble();
            for (;;) {
                std::int64_t stretch = plainEnd;
                for (const Lane& lane : lanes) stretch = std::min(stretch, plainEnd - lane.n);
                if (stretch <= 0) break;
                double x[Lanes], p[Lanes];
                for (std::size_t j = 0; j < Lanes; ++j) x[j] = lanes[j].x, p[j] = static_cast<double>(lanes[j].p);
                bool within = true;
                std::int64_t done = 0;
                while (within && done < stretch) {
#pragma GCC unroll 8
                    for (std::size_t j = 0; j < Lanes; ++j) {
                        x[j] = static_cast<double>(map.value(x[j], p[j]));
                        within &= std::fabs(x[j]) < limit;
                    }
                    ++done;
                }
                bool anyEnded = false;
                for (std::size_t j = 0; j < Lanes; ++j) {
                    Lane& lane = lanes[j];
                    lane.x = x[j];
                    lane.n += done;
                    if (!(std::fabs(x[j]) < limit)) {
                        // Beyond the limit as a double (or NaN): beyond it in extended too,
                        // as the rounding to double keeps the order; on the limit itself
                        // the extended value decides. Without a limit: no longer finite.
                        const bool onLimit = Map::hasLimit && std::fabs(x[j]) == limit;
                        if (!onLimit || Map::beyondLimit(lastValue(lane))) lane.ended = anyEnded = true;
                    }
                }
                if (anyEnded) return;
            }
        }
        calculation::stepInTurn(*this, lanes, results);
    }

    void finish(const Lane& lane, calculation::ColumnSlot<Values>& slot) const {
        slot.iterations = lane.n;
        slot.x = lane.x;
    }
};

constexpr int bifurcationLanes = 8;

// Columns this long or with this many values go one at a time, reading the keyboard
// as they run (in lanes a column is polled only when it is committed).
constexpr std::int64_t longestLaneColumn = std::int64_t{1} << 24;
constexpr std::int64_t mostLaneValues = std::int64_t{1} << 16;

template <class Map>
void sweepInLanes(const Map& map, const Sweep& sweep) {
    BifurcationKernel<Map> kernel{map, sweep.x0, sweep.transient, sweep.iterations, sweep.tolerance};
    const calculation::WindowRows rows;
    calculation::sweepInLanes<bifurcationLanes, BifurcationKernel<Map>, std::vector<double>>(
        kernel, [&](calculation::ColumnSlot<std::vector<double>>& slot) {
            settings.currentParameter = slot.parameter;
            if (slot.last) settings.stopRun = true;
            const Extended p = slot.parameter;
            worldToScreen(static_cast<double>(p), 0.0);
            const int column = settings.screenX;
            const std::vector<double>& values = slot.result;
            const std::int64_t first = slot.iterations - static_cast<std::int64_t>(values.size());
            calculation::replaySweepPolls(slot.iterations, [&](std::int64_t n) {
                if (n <= first) return;
                const double x = values[static_cast<std::size_t>(n - first - 1)];
                if (sweep.yMin < x && x < sweep.yMax) graph::writeDotAbsolute(column, rows.row(x), graph::White);
                if (sweep.save && !std::isnan(x)) writeBifurcationLine(p, x);
            });
            settings.x = slot.x;
            settings.stopColumn = true;
        });
}

template <class Map>
void sweepColumns(const Map& map) {
    const Sweep sweep{settings.x0,
                      settings.transient,
                      static_cast<std::int64_t>(settings.transient) + settings.pointsToPlot,
                      settings.tolerance,
                      static_cast<double>(static_cast<Extended>(settings.worldYMin)),
                      static_cast<double>(static_cast<Extended>(settings.worldYMax)),
                      settings.saveData};
    calculation::sweepParameter([&](Extended p) { runColumn(map, p, sweep); });
}

void sweepAllColumns() {
    const std::int64_t points = settings.pointsToPlot;
    const std::int64_t iterations = static_cast<std::int64_t>(settings.transient) + points;
    if (calculation::computeInLanes && iterations <= longestLaneColumn && points <= mostLaneValues) {
        const Sweep sweep{settings.x0,
                          settings.transient,
                          iterations,
                          settings.tolerance,
                          static_cast<double>(static_cast<Extended>(settings.worldYMin)),
                          static_cast<double>(static_cast<Extended>(settings.worldYMax)),
                          settings.saveData};
        calculation::withBoundMap([&](const auto& map) { sweepInLanes(map, sweep); });
    } else if (settings.twoParameters) {
        sweepColumns(TwoParameterMap{settings.mapFunction2, settings.beta});
    } else {
        sweepColumns(OneParameterMap{settings.mapFunction});
    }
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
