/*
 * Builds a constant table at compile time, one row per map in maps::AllMaps, and copies a chosen
 * row's values into the shared settings object. findMap is the lookup the other functions use: it
 * matches settings.mapKind against each row's letter, and each caller copies nothing from a row
 * when no row has that letter. applyStartupDefaults must set mapKind before it calls
 * applyMapDefaults, which reads it.
 */
#include "maps/MapCatalogue.h"

#include <utility>

// The catalogue's rows are made from the maps of maps::AllMaps: each row's functions
// are its map's formula, derivative and divergence verdict.

namespace {

// These wrappers turn each map's static functions into plain functions, so that a row can store
// them as its map and derivative.
template <class Map>
Extended mapOf(Extended x, Extended a, Extended b) {
    return Map::map(x, a, b);
}
template <class Map>
Extended derivativeOf(Extended x, Extended a, Extended b) {
    return Map::derivative(x, a, b);
}

template <class Map>
constexpr MapEntry entryOf() {
    return MapEntry{Map::facts, mapOf<Map>, derivativeOf<Map>, Map::beyondLimit, Map::limit};
}

// The pack expansion yields one entry per map in list order, so row i belongs to menu key i + 1.
template <class... Maps>
constexpr std::array<MapEntry, sizeof...(Maps)> tableOf(maps::MapList<Maps...>) {
    return {entryOf<Maps>()...};
}

// Each map's letter names one row.
constexpr bool lettersAreUnique(const std::array<MapEntry, maps::mapCount>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].kind == rows[j].kind) return false;
    return true;
}

}  // namespace

constinit const std::array<MapEntry, maps::mapCount> mapCatalogue = tableOf(maps::AllMaps{});
// A repeated letter would otherwise go unnoticed, because findMap only ever returns the first of
// the two rows.
static_assert(lettersAreUnique(tableOf(maps::AllMaps{})), "two maps share a letter");

void MapEntry::selectMapTexts() const {
    settings.mapName = name(settings.english);
    settings.mapFormula = formula;
    settings.twoParameters = twoParameters;
}

// This is a linear scan over mapCount rows that returns nullptr for a letter no row has.
const MapEntry* findMap(char kind) {
    for (const MapEntry& entry : mapCatalogue)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

void selectCurrentMapTexts() {
    if (const MapEntry* entry = findMap(settings.mapKind)) entry->selectMapTexts();
}

void bindCurrentMap() {
    const MapEntry* entry = findMap(settings.mapKind);
    if (!entry) return;
    settings.mapFunction = entry->map;
    settings.mapDerivative = entry->derivative;
    settings.mapBeyondLimit = entry->beyondLimit;
}

void applyStartupDefaults() {
    // Row 0 is Logistic, so the call below sets alpha to 3.8 and the sweep to 3 through 4 in steps
    // of 0.001.
    settings.mapKind = mapCatalogue[0].kind;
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
    if (const MapEntry* entry = findMap(settings.mapKind)) {
        settings.alpha = entry->alpha;
        settings.initialParameter = entry->initialParameter;
        settings.finalParameter = entry->finalParameter;
        settings.parameterStep = entry->parameterStep;
        settings.mapYMin = entry->yMin;
        settings.mapYMax = entry->yMax;
        if (entry->twoParameters) settings.beta = entry->beta;
    }
    // These copies run even when no row matched, and then they repeat the vertical range that
    // settings already holds.
    settings.worldYMin = settings.mapYMin;
    settings.worldYMax = settings.mapYMax;
}

void applyFirstReturnRange() {
    // For an unknown letter, the horizontal window keeps its previous values.
    if (const MapEntry* entry = findMap(settings.mapKind)) {
        settings.worldXMin = entry->xMin;
        settings.worldXMax = entry->xMax;
    }
}
