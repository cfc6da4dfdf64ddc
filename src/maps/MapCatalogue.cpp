#include "maps/MapCatalogue.h"

#include "runtime/Cp437.h"

// The catalogue's functions wrap the formulas of MapFormulas.h: the map functions add
// the divergence rule, the derivative functions are handed the state `x` of Settings as
// their first argument and evaluate |f'| there.

namespace {

// The divergence rule: a value beyond the row's limit raises the stop flag of the
// current run (time evolution, first return) or of the current column (the two
// sweeps).
inline void raiseDivergence() {
    if (settings.plotMode == PlotMode::firstReturn || settings.plotMode == PlotMode::timeEvolution)
        settings.stopRun = true;
    else
        settings.stopColumn = true;
}

template <class Formula>
Extended tableMap(Extended x, Extended a) {
    const Extended v = Formula::map(x, a, 0.0L);
    if (Formula::beyondLimit(v)) raiseDivergence();
    return v;
}
template <class Formula>
Extended tableDerivative(Extended x, Extended a) {
    return Formula::derivative(x, a, 0.0L);
}
template <class Formula>
Extended tableMap2(Extended x, Extended a, Extended b) {
    const Extended v = Formula::map(x, a, b);
    if (Formula::beyondLimit(v)) raiseDivergence();
    return v;
}
template <class Formula>
Extended tableDerivative2(Extended x, Extended a, Extended b) {
    return Formula::derivative(x, a, b);
}

void applyTexts(const MapEntry& entry) {
    settings.mapName = settings.english ? entry.englishName : entry.portugueseName;
    settings.mapFormula = entry.formula;
    settings.twoParameters = entry.twoParameters;
}

template <int Row>
void selectRowTexts() {
    applyTexts(mapCatalogue[Row]);
}

}  // namespace

const MapEntry mapCatalogue[7] = {
    {'l', "Logistic"_cp, "Logístico"_cp, "x(t+1) = α x(t) ( 1 - x(t) )"_cp, false,
     tableMap<maps::Logistic>, tableDerivative<maps::Logistic>, nullptr, nullptr, selectRowTexts<0>},
    {'c', "Cubic"_cp, "Cúbico"_cp, "x(t+1) = α x(t) ( 1 - x²(t) )"_cp, false,
     tableMap<maps::Cubic>, tableDerivative<maps::Cubic>, nullptr, nullptr, selectRowTexts<1>},
    {'t', "Tent"_cp, "Tenda"_cp, "x(t+1) = α - 2α │ x(t) - 1/2 │"_cp, false,
     tableMap<maps::Tent>, tableDerivative<maps::Tent>, nullptr, nullptr, selectRowTexts<2>},
    {'m', "2x mod 1"_cp, "2x mod 1"_cp, "x(t+1) = 2 α x(t) MOD 1"_cp, false,
     tableMap<maps::Mod>, tableDerivative<maps::Mod>, nullptr, nullptr, selectRowTexts<3>},
    {'s', "Sin"_cp, "Seno"_cp, "x(t+1) = α sin(2 π x(t))"_cp, false,
     tableMap<maps::Sin>, tableDerivative<maps::Sin>, nullptr, nullptr, selectRowTexts<4>},
    {'z', "Z-th"_cp, "Z-th"_cp, "x(t+1) = 1 - α (x(t))^ß"_cp, true,
     nullptr, nullptr, tableMap2<maps::Zth>, tableDerivative2<maps::Zth>, selectRowTexts<5>},
    {'u', "User"_cp, "Usuário"_cp, "    GH Model"_cp, false,
     tableMap<maps::User>, tableDerivative<maps::User>, nullptr, nullptr, selectRowTexts<6>},
};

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
    if (entry->twoParameters) {
        settings.mapFunction2 = entry->map2;
        settings.mapDerivative2 = entry->derivative2;
    } else {
        settings.mapFunction = entry->map;
        settings.mapDerivative = entry->derivative;
    }
}

