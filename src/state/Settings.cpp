#include "state/Settings.h"

Settings settings;

void applyStartupDefaults() {
    settings.mapKind = 'l';
    applyMapDefaults();
    settings.transient = 100;
    settings.pointsToPlot = 50;
    settings.x0 = 0.95;
    settings.plotMode = PlotMode::bifurcation;
    settings.finalTime = 50;
    settings.timeStep = 1;
    settings.tolerance = 1e-05;
    settings.saveData = false;
    settings.lineDots = true;
    settings.sound = false;
    settings.stepByStep = false;
    settings.iterate = 1;
    settings.settingsChanged = true;
    settings.modeChanged = true;
    settings.infiniteCycle = false;
}

void applyMapDefaults() {
    struct Row {
        char kind;
        double alpha;
        Extended initial, final, yMin, yMax;
    };
    static const Row rows[] = {
        {'l', 3.8, 3.0L, 4.0L, 0.0L, 1.0L},   {'c', 2.6, 0.5L, 4.0L, -1.4L, 1.4L},
        {'t', 0.8, 0.0L, 1.1L, 0.0L, 1.0L},   {'m', 1.0, 0.0L, 1.1L, 0.0L, 1.0L},
        {'s', 1.0, 0.0L, 1.0L, -1.0L, 1.0L},  {'z', 0.15, 0.0L, 2.0L, -1.0L, 1.0L},
        {'u', 1.0, 0.001L, 0.5L, 0.0L, 1.01L},
    };
    for (const Row& row : rows) {
        if (row.kind != settings.mapKind) continue;
        settings.alpha = row.alpha;
        settings.initialParameter = row.initial;
        settings.finalParameter = row.final;
        settings.parameterStep = Extended(0.001L);
        settings.mapYMin = row.yMin;
        settings.mapYMax = row.yMax;
        if (row.kind == 'z') settings.beta = 2.0;
    }
    settings.worldYMin = settings.mapYMin;
    settings.worldYMax = settings.mapYMax;
}
