#pragma once
// The catalogue of the built-in maps, one row per map of maps::AllMaps in menu order:
// its facts, its map and derivative functions f(x, alpha, beta) and |f'| (pure: they
// return a value and touch nothing), and its divergence verdict. All arithmetic is
// 80-bit extended.
#include <array>
#include <string_view>

#include "maps/MapFormulas.h"
#include "state/Settings.h"
#include "runtime/Extended.h"

struct MapEntry : maps::MapFacts {
    MapFunction map;
    MapFunction derivative;
    DivergenceTest beyondLimit;  // whether a value of the map diverges
    double limit;                // the divergence limit (infinity for a map without one)

    std::string_view name(bool english) const { return english ? englishName : portugueseName; }
    // Sets mapName (in the current language), mapFormula and twoParameters.
    void selectMapTexts() const;
};

// The catalogue in menu order (keys 1, 2, ...).
extern const std::array<MapEntry, maps::mapCount> mapCatalogue;
// The row of a MapKind letter, or nullptr.
const MapEntry* findMap(char kind);
// selectMapTexts of the current mapKind (nothing for an unknown letter).
void selectCurrentMapTexts();
// Binds the current map's functions and divergence verdict into Settings.
void bindCurrentMap();

// The row of a catalogue entry in menu order (0 .. mapCount - 1).
inline int rowOf(const MapEntry& entry) { return static_cast<int>(&entry - mapCatalogue.data()); }

// Start-up defaults: Logistic, bifurcation, and every default value of the panel and
// the defaults screen. Leaves beta, the bound functions, the horizontal window and the
// working values alone.
void applyStartupDefaults();
// The defaults of the current map: alpha, the parameter range and step, the map's
// vertical range (copied into the plot window), and beta for a map that uses it.
void applyMapDefaults();
// The first-return picture's horizontal range of the current map.
void applyFirstReturnRange();

using maps::cutExp;
using maps::errorFunction;
using maps::errorFunctionSlope;
using maps::signedPower;
