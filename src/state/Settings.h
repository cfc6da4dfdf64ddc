#pragma once
// The one global record of shared state. Every screen, map and calculation reads and
// writes its fields directly; the program is single-threaded.
#include <cstdint>
#include <string>

#include "runtime/SixByteReal.h"
#include "runtime/Extended.h"

// The calculation that Enter starts.
namespace PlotMode {
constexpr char bifurcation = 'b';
constexpr char lyapunov = 'y';
constexpr char timeEvolution = 't';
constexpr char firstReturn = 'f';
}  // namespace PlotMode

// A map or its derivative, f(x, alpha, beta): arguments and results in extended
// precision (maps of one parameter ignore beta).
using MapFunction = Extended (*)(Extended x, Extended alpha, Extended beta);
// A map's divergence verdict on one of its values.
using DivergenceTest = bool (*)(Extended value);

struct Settings {
    // Language and screen geometry.
    bool english = true;
    std::int16_t graphDriver = 0, graphMode = 0;
    std::int16_t maxX = 0, maxY = 0;
    std::int16_t plotLeft = 0, plotRight = 0, plotTop = 0, plotBottom = 0;

    // Map and calculation.
    char mapKind = 'l';
    char plotMode = PlotMode::bifurcation;
    std::string mapName;     // CP437
    std::string mapFormula;  // CP437
    bool twoParameters = false;
    MapFunction mapFunction = nullptr;
    MapFunction mapDerivative = nullptr;
    DivergenceTest mapBeyondLimit = nullptr;

    // Values edited on the calculation screen.
    double x0 = 0;
    double alpha = 0;
    double beta = 0;
    std::int16_t iterate = 0;

    // Values of the defaults screen, and two fixed ones.
    std::int32_t transient = 0;
    std::int32_t pointsToPlot = 0;
    SixByteReal initialParameter, finalParameter, parameterStep;
    std::int16_t finalTime = 0;
    bool infiniteCycle = false;
    std::int16_t timeStep = 0;
    double tolerance = 0;

    // Toggles of the settings panel.
    bool saveData = false;
    bool lineDots = false;
    bool stepByStep = false;
    bool sound = false;

    // Plot window.
    double worldXMin = 0, worldXMax = 0;
    SixByteReal worldYMin, worldYMax;
    SixByteReal mapYMin, mapYMax;

    // Coordination flags.
    bool settingsChanged = false;
    bool modeChanged = false;
    bool zoomFlag = false;
    bool stopRun = false;
    bool stopColumn = false;

    // Working values.
    double x = 0;
    SixByteReal currentParameter;
    std::int16_t screenX = 0, screenY = 0;
    char calcKey = 0;
    char mainMenuKey = 0;
    std::string dataFileName;
};

extern Settings settings;
