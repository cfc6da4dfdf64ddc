#pragma once
// The seven built-in maps: names, formula texts, map and derivative functions and
// divergence limits. All arithmetic is 80-bit extended.
#include <string_view>

#include "maps/MapFormulas.h"
#include "state/Settings.h"
#include "runtime/Extended.h"

struct MapEntry {
    char kind;                    // the MapKind letter
    std::string_view englishName;     // CP437
    std::string_view portugueseName;  // CP437
    std::string_view formula;         // CP437
    bool twoParameters;
    MapFunction map;              // one-parameter rows
    MapFunction derivative;
    MapFunction2 map2;            // the Z-th row
    MapFunction2 derivative2;
    void (*selectMapTexts)();     // sets mapName, mapFormula, twoParameters
};

// The catalogue in menu order (keys 1..7).
extern const MapEntry mapCatalogue[7];
// The row of a MapKind letter, or nullptr.
const MapEntry* findMap(char kind);
// selectMapTexts of the current mapKind (nothing for an unknown letter).
void selectCurrentMapTexts();
// Binds the current map's functions into Settings (one pair or the other).
void bindCurrentMap();

// The row of a catalogue entry in menu order (0..6).
inline int rowOf(const MapEntry& entry) { return static_cast<int>(&entry - mapCatalogue); }

using maps::cutExp;
using maps::errorFunction;
using maps::errorFunctionSlope;
using maps::signedPower;
