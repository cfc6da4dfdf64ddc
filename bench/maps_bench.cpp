// One bifurcation column (100 transient iterations and 50 plotted ones, the state
// stored back as a double after each step, the divergence test and the column's stop
// flag), called through the bound map function against the same arithmetic written
// inline. The difference is the cost of the call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "state/Settings.h"
#include "maps/MapCatalogue.h"

namespace {

constexpr int columnLength = 150;

void bindMap(char kind) {
    settings = Settings{};
    settings.plotMode = PlotMode::bifurcation;
    settings.mapKind = kind;
    bindCurrentMap();
}

void columnThroughBoundFunction(benchmark::State& state) {
    bindMap('l');
    long double parameter = 3.5L;
    for (auto _ : state) {
        settings.x = 0.95;
        settings.stopColumn = false;
        for (int n = 0; n < columnLength && !settings.stopColumn; ++n)
            settings.x = static_cast<double>(settings.mapFunction(settings.x, parameter, 0.0L));
        benchmark::DoNotOptimize(settings.x);
        parameter += 0.001L;
        if (parameter > 4.0L) parameter = 3.5L;
    }
    state.SetItemsProcessed(state.iterations() * columnLength);
}
BENCHMARK(columnThroughBoundFunction);

void columnInline(benchmark::State& state) {
    bindMap('l');
    long double parameter = 3.5L;
    for (auto _ : state) {
        settings.x = 0.95;
        settings.stopColumn = false;
        for (int n = 0; n < columnLength && !settings.stopColumn; ++n) {
            const long double x = settings.x;
            const long double v = (parameter * x) * (1.0L - x);
            if (!(std::fabs(v) <= 1.0L)) settings.stopColumn = true;
            settings.x = static_cast<double>(v);
        }
        benchmark::DoNotOptimize(settings.x);
        parameter += 0.001L;
        if (parameter > 4.0L) parameter = 3.5L;
    }
    state.SetItemsProcessed(state.iterations() * columnLength);
}
BENCHMARK(columnInline);

// The costlier rows through their bound functions, for scale.
void columnOfRow(benchmark::State& state) {
    const char kind = static_cast<char>(state.range(0));
    bindMap(kind);
    long double parameter = kind == 'u' ? 0.3L : 0.9L;
    for (auto _ : state) {
        settings.x = 0.3;
        settings.stopColumn = false;
        for (int n = 0; n < columnLength && !settings.stopColumn; ++n)
            settings.x = static_cast<double>(settings.mapFunction(settings.x, parameter, 0.0L));
        benchmark::DoNotOptimize(settings.x);
    }
    state.SetItemsProcessed(state.iterations() * columnLength);
    state.SetLabel(std::string(1, kind));
}
BENCHMARK(columnOfRow)->Arg('s')->Arg('u');

}  // namespace
