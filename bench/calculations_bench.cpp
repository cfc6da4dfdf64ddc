// The calculations' inner loops, each whole run beside a bare serial loop of the same
// arithmetic: the logistic map written into the loop (no call), extended arithmetic,
// the state stored back as a double and the cycle test; the bifurcation's loop also puts
// its pixels into a byte buffer, the Lyapunov loop adds the derivative, its logarithm
// and the sum. The runs go from set-up to the final wait on the headless machine,
// keyboard polls, plotting and labels included; the argument "lanes" runs them with the
// lane kernels (1) or one column (one sample) at a time (0).
//   default sweep: Logistic 3..4 step 0.001, transient 100, 50 points (1001 columns)
//   large sweep:   Logistic 3..4 step 0.001, transient 10000, 5000 points
// and the first-return curve of the 100th iterate (about 10^5 samples of 100
// applications each).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "platform/Backend.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "plot/Calculations.h"
#include "plot/Kernels.h"
#include "plot/TwoCoreLanes.h"
#include "runtime/SixByteReal.h"
#include "shell/Shell.h"

namespace {

// A headless machine whose key script has a key for each final wait.
void startMachine(char plotMode) {
    headless::Options options;
    options.script = std::string(200000, 'k');
    platform::start(headless::makeBackend(options));
    settings = Settings{};
    startGraphics();
    applyStartupDefaults();
    settings.plotMode = plotMode;
    selectCurrentMapTexts();
    bindCurrentMap();
    graph::setViewPort(0, 0, settings.maxX, settings.maxY, true);
}

void useSweep(bool large) {
    settings.transient = large ? 10000 : 100;
    settings.pointsToPlot = large ? 5000 : 50;
}

// One run as the command loop starts it: the plot area cleared first, the key that
// ended the wait read afterwards.
void runOnce(void (*calculation)()) {
    graph::clearDevice();
    settings.calcKey = 'j';
    calculation();
    crt::readKey();
}

// The sweep's columns in the accumulated stored format.
template <class Column>
std::int64_t forEachColumn(Column column) {
    std::int64_t iterations = 0;
    const long double step = settings.parameterStep, last = settings.finalParameter;
    SixByteReal p = static_cast<long double>(settings.initialParameter) - step;
    for (bool stop = false; !stop;) {
        p = static_cast<long double>(p) + step;
        if (static_cast<long double>(p) > last) stop = true;
        iterations += column(static_cast<long double>(p));
    }
    return iterations;
}

// The logistic map and its derivative written out, for the bare loops.
inline long double logistic(long double x, long double a) { return (a * x) * (1.0L - x); }
inline long double logisticSlope(long double x, long double a) { return std::fabs((1.0L - 2.0L * x) * a); }

// The bare bifurcation column: the map inline, store, divergence and cycle tests, and
// each value inside the window as a byte of a 640x480 buffer.
unsigned char pixels[480][640];
std::int64_t bareBifurcationColumn(long double p) {
    const std::int64_t transient = settings.transient, total = transient + settings.pointsToPlot;
    const long double tolerance = settings.tolerance;
    const int column = 210 + static_cast<int>((p - 3.0L) * 428);
    double x = settings.x0, xT = x;
    std::int64_t n = 0;
    for (bool last = false; !last;) {
        ++n;
        last = n >= total;
        const long double v = logistic(x, p);
        last |= !(std::fabs(v) <= 1.0L);
        x = static_cast<double>(v);
        if (n == transient) xT = x;
        if (n > transient) {
            last |= std::fabs(static_cast<long double>(x) - xT) < tolerance;
            if (0.0 < x && x < 1.0) pixels[48 + static_cast<int>(380 * (1.0 - x))][column & 511] = 15;
        }
    }
    benchmark::DoNotOptimize(x);
    return n;
}

// The bare Lyapunov column: the same without pixels, with ln|f'| summed after the
// transient.
std::int64_t bareLyapunovColumn(long double p) {
    const std::int64_t transient = settings.transient, total = transient + settings.pointsToPlot;
    const long double tolerance = settings.tolerance;
    double x = settings.x0, xT = x, sum = 0;
    std::int64_t n = 0;
    for (bool last = false; !last;) {
        ++n;
        last = n >= total;
        const long double v = logistic(x, p);
        last |= !(std::fabs(v) <= 1.0L);
        x = static_cast<double>(v);
        if (n == transient) xT = x;
        if (n > transient) {
            sum = static_cast<double>(sum + std::log(logisticSlope(x, p)));
            last |= std::fabs(static_cast<long double>(x) - xT) < tolerance;
        }
    }
    benchmark::DoNotOptimize(sum);
    return n;
}

void reportIterations(benchmark::State& state, std::int64_t perRun) {
    state.counters["ns_per_iteration"] = benchmark::Counter(
        static_cast<double>(state.iterations() * perRun), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BifurcationRun(benchmark::State& state) {
    startMachine(PlotMode::bifurcation);
    useSweep(state.range(0));
    calculation::computeInLanes = state.range(1) != 0;
    const std::int64_t perRun = forEachColumn(bareBifurcationColumn);
    for (auto _ : state) runOnce(plotBifurcation);
    reportIterations(state, perRun);
    calculation::computeInLanes = true;
    platform::stop();
}
BENCHMARK(BM_BifurcationRun)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"large", "lanes"})->Unit(benchmark::kMillisecond);

// What a run costs besides its columns: clearing, labels, axes, the data-less wrap-up
// and the key (a sweep of two one-iteration columns).
void BM_BifurcationSetUpOnly(benchmark::State& state) {
    startMachine(PlotMode::bifurcation);
    settings.finalParameter = settings.initialParameter;
    settings.transient = 0;
    settings.pointsToPlot = 1;
    for (auto _ : state) runOnce(plotBifurcation);
    platform::stop();
}
BENCHMARK(BM_BifurcationSetUpOnly)->Unit(benchmark::kMillisecond);

// The User map's sweep where its orbit sits exactly on the divergence limit (+-1, for
// alpha below about 0.16) beside one where it does not (alpha 0.3 to 0.4): transient
// 3000, 50 points, 101 columns each, in lanes.
void BM_UserSweepOnTheLimit(benchmark::State& state) {
    startMachine(PlotMode::bifurcation);
    settings.mapKind = 'u';
    applyMapDefaults();
    selectCurrentMapTexts();
    bindCurrentMap();
    const bool onLimit = state.range(0) != 0;
    settings.initialParameter = onLimit ? 0.05L : 0.30L;
    settings.finalParameter = onLimit ? 0.15L : 0.40L;
    settings.transient = 3000;
    settings.pointsToPlot = 50;
    for (auto _ : state) runOnce(plotBifurcation);
    platform::stop();
}
BENCHMARK(BM_UserSweepOnTheLimit)->Arg(1)->Arg(0)->ArgName("onLimit")->Unit(benchmark::kMillisecond);

void BM_BifurcationBare(benchmark::State& state) {
    startMachine(PlotMode::bifurcation);
    useSweep(state.range(0));
    std::int64_t perRun = 0;
    for (auto _ : state) perRun = forEachColumn(bareBifurcationColumn);
    reportIterations(state, perRun);
    platform::stop();
}
BENCHMARK(BM_BifurcationBare)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

// lanes 2: the lanes with the second core (where the build has threads); timed by
// the clock on the wall, as the processor time adds up both cores.
void BM_LyapunovRun(benchmark::State& state) {
    startMachine(PlotMode::lyapunov);
    useSweep(state.range(0));
    calculation::computeInLanes = state.range(1) != 0;
    calculation::useSecondCore = state.range(1) == 2;
    const std::int64_t perRun = forEachColumn(bareLyapunovColumn);
    for (auto _ : state) runOnce(plotLyapunov);
    reportIterations(state, perRun);
    calculation::computeInLanes = true;
    calculation::useSecondCore = true;
    platform::stop();
}
BENCHMARK(BM_LyapunovRun)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"large", "lanes"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LyapunovBare(benchmark::State& state) {
    startMachine(PlotMode::lyapunov);
    useSweep(state.range(0));
    std::int64_t perRun = 0;
    for (auto _ : state) perRun = forEachColumn(bareLyapunovColumn);
    reportIterations(state, perRun);
    platform::stop();
}
BENCHMARK(BM_LyapunovBare)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond)->UseRealTime();

// The large sweeps of the maps whose formulas call sin, cos, exp and ln, beside the
// Logistic's: bifurcation (0) and Lyapunov exponent (1), each map at its own start-up
// range, on one core.
void BM_LargeSweepOfMap(benchmark::State& state) {
    static constexpr char kinds[] = {'l', 'c', 't', 'm', 's', 'z', 'u'};
    const bool lyapunov = state.range(1) != 0;
    startMachine(lyapunov ? PlotMode::lyapunov : PlotMode::bifurcation);
    settings.mapKind = kinds[state.range(0)];
    applyMapDefaults();
    selectCurrentMapTexts();
    bindCurrentMap();
    useSweep(true);
    calculation::useSecondCore = false;
    for (auto _ : state) runOnce(lyapunov ? plotLyapunov : plotBifurcation);
    calculation::useSecondCore = true;
    platform::stop();
}
BENCHMARK(BM_LargeSweepOfMap)
    ->ArgsProduct({{0, 4, 5, 6}, {0, 1}})
    ->ArgNames({"map", "lyapunov"})
    ->Unit(benchmark::kMillisecond);

constexpr int curveIterate = 100;

// The whole first-return run of the 100th iterate with a one-step web: almost all of
// it is the curve.
void BM_FirstReturnRun(benchmark::State& state) {
    startMachine(PlotMode::firstReturn);
    settings.iterate = curveIterate;
    settings.finalTime = 0;
    calculation::computeInLanes = state.range(0) != 0;
    for (auto _ : state) runOnce(plotFirstReturn);
    calculation::computeInLanes = true;
    platform::stop();
}
BENCHMARK(BM_FirstReturnRun)->Arg(0)->Arg(1)->ArgName("lanes")->Unit(benchmark::kMillisecond);

// The curve's arithmetic alone: the samples accumulated as doubles, each taken
// through the map 100 times in extended precision.
void BM_FirstReturnCurveBare(benchmark::State& state) {
    startMachine(PlotMode::firstReturn);
    const long double alpha = settings.alpha;
    const long double h = 0.001L / curveIterate;
    for (auto _ : state) {
        double x = static_cast<double>(0.0L - h);
        do {
            x = static_cast<double>(x + h);
            long double y = x;
            for (int i = 0; i < curveIterate; ++i) y = logistic(y, alpha);
            benchmark::DoNotOptimize(y);
        } while (x < 1.0);
    }
    platform::stop();
}
BENCHMARK(BM_FirstReturnCurveBare)->Unit(benchmark::kMillisecond);

}  // namespace
