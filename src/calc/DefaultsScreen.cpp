// The defaults screen: the transient, the number of points, the parameter range and
// step of the sweeps, the final time and the cycle mode. Its texts are English in both
// languages. The first level offers Menu and Change; Change opens the second level,
// where edits are held as pending values until m stores them.
#include <algorithm>
#include <cstdint>
#include <string>

#include "calc/Panels.h"
#include "calc/Screens.h"
#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "calc/TypedNumber.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/KeyCodes.h"
#include "platform/Pointer.h"
#include "runtime/NumberText.h"
#include "runtime/SixByteReal.h"

namespace {

constexpr int valueX = 240;

enum Line { transientLine, pointsLine, initialLine, finalLine, stepLine, finalTimeLine, lineCount };

// A line's key, its hot letter's place and whether it holds a whole number. The hot
// letters show (yellow) on the second level only.
struct LineLayout {
    char key;
    int y;
    bool integer;
    int hotX;
    std::string_view hot;
};
constexpr LineLayout layout[lineCount] = {
    {'t', 90, true, 10, "T"},     {'n', 110, true, 10, "N"},   {'i', 130, false, 10, "I"},
    {'p', 150, false, 58, "P"},   {'s', 170, false, 90, "S"},  {'f', 250, true, 10, "F"},
};
constexpr int cycleY = 270;
constexpr char cycleKey = 'y';

// The commands below the lines: on the first level Menu and Change, on the second
// Original, Cancel and Menu (Change stays, no longer lit).
struct MenuItem {
    int y;
    std::string_view hot, rest;
    char key;
};
constexpr int menuX = 10, menuRestX = 20;
constexpr MenuItem firstLevel[] = {{400, "M", "enu", 'm'}, {420, "C", "hange", 'c'}};
constexpr MenuItem secondLevel[] = {{360, "O", "riginal", 'o'}, {380, "C", "ancel", 'c'}, {400, "M", "enu", 'm'}};

template <std::size_t N>
void addMenuTargets(pointer::Layout& l, const MenuItem (&items)[N]) {
    for (const MenuItem& item : items)
        l.targets.push_back({pointer::graphicsTextArea(menuX, item.y, 1 + static_cast<int>(item.rest.size())),
                             pointer::KeyStroke::plain(static_cast<std::uint8_t>(item.key))});
}

pointer::Layout firstLevelLayout() {
    pointer::Layout l;
    addMenuTargets(l, firstLevel);
    return l;
}

// The second level: every line (label and value) types its key, then the menu.
pointer::Layout secondLevelLayout() {
    pointer::Layout l;
    for (const LineLayout& line : layout)
        l.targets.push_back({pointer::Area{7, line.y - 5, valueX + 8 * 12, line.y + 12},
                             pointer::KeyStroke::plain(static_cast<std::uint8_t>(line.key))});
    l.targets.push_back({pointer::Area{7, cycleY - 5, valueX + 8 * 12, cycleY + 12},
                         pointer::KeyStroke::plain(static_cast<std::uint8_t>(cycleKey))});
    addMenuTargets(l, secondLevel);
    return l;
}

// A line being edited: the value it will store and the text standing in its value column.
struct Pending {
    bool edited = false;
    std::int16_t integer = 0;
    SixByteReal real;
    std::string shown;
};

std::string valueText(Line line) {
    switch (line) {
        case transientLine: return integerText(settings.transient);
        case pointsLine: return integerText(settings.pointsToPlot);
        case initialLine: return fixedText(settings.initialParameter, 5, 3);
        case finalLine: return fixedText(settings.finalParameter, 5, 3);
        case stepLine: return fixedText(settings.parameterStep, 7, 5);
        case finalTimeLine: return integerText(settings.finalTime);
        default: return {};
    }
}

// A typed count, truncated toward zero and held inside the 16-bit signed range.
std::int16_t toInt16(Extended value) {
    if (value >= 32767.0_ext) return 32767;
    if (value <= -32768.0_ext) return -32768;
    return static_cast<std::int16_t>(value);
}

// A typed parameter, held inside the range of the six-byte format (which saturates
// at its largest magnitude).
SixByteReal toSixByteReal(Extended value) { return SixByteReal(value); }

void text(int x, int y, std::string_view s) { graph::outTextXY(x, y, s); }

void drawScreen(Pending (&pending)[lineCount]) {
    setFullViewport();
    graph::clearViewPort();
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::setColor(graph::Yellow);
    text(290, 20, "DEFAULTS");
    graph::setColor(graph::White);
    text(10, 60, "The currents defaults for BIFURCATION DIAGRAMS/LYAPUNOV are:");
    text(10, 90, "Transient: ");
    text(10, 110, "Number of points to plot: ");
    text(10, 130, "Initial parameter: ");
    text(10, 150, "Final Parameter: ");
    text(10, 170, "Parameter Step: ");
    text(10, 220, "The currents defaults for TIME EVOLUTION/FIRST RETURN are:");
    text(10, 250, "Final time: ");
    text(10, 270, "Cycle:                         Finite");
    if (settings.infiniteCycle) text(valueX, 270, "In");
    for (int line = 0; line < lineCount; ++line) {
        pending[line].shown = valueText(static_cast<Line>(line));
        text(valueX, layout[line].y, pending[line].shown);
    }
    graph::setColor(graph::LightMagenta);
    for (const MenuItem& item : firstLevel) text(menuX, item.y, item.hot);
    graph::setColor(graph::White);
    for (const MenuItem& item : firstLevel) text(menuRestX, item.y, item.rest);
}

void drawSecondLevelMenu() {
    graph::setColor(graph::White);
    text(menuX, firstLevel[1].y, firstLevel[1].hot);
    for (const MenuItem& item : secondLevel) text(menuRestX, item.y, item.rest);
    graph::setColor(graph::Yellow);
    for (const MenuItem& item : secondLevel) text(menuX, item.y, item.hot);
    for (const LineLayout& line : layout) text(line.hotX, line.y, line.hot);
    text(18, cycleY, "y");
}

void editLine(Pending& pending, const LineLayout& line) {
    graph::setColor(graph::Black);
    text(valueX, line.y, pending.shown);
    graph::setColor(graph::White);
    const TypedNumber typed = typeNumber(valueX, line.y);
    pending.shown = typed.text;
    pending.edited = true;
    if (line.integer) pending.integer = toInt16(typed.value);
    else pending.real = toSixByteReal(typed.value);
}

void storePending(const Pending (&pending)[lineCount]) {
    if (pending[transientLine].edited) settings.transient = pending[transientLine].integer;
    if (pending[pointsLine].edited) settings.pointsToPlot = pending[pointsLine].integer;
    if (pending[initialLine].edited) settings.initialParameter = pending[initialLine].real;
    if (pending[finalLine].edited) settings.finalParameter = pending[finalLine].real;
    if (pending[stepLine].edited) settings.parameterStep = pending[stepLine].real;
    if (pending[finalTimeLine].edited) settings.finalTime = pending[finalTimeLine].integer;
}

void toggleCycle() {
    if (settings.saveData) settings.saveData = false;
    settings.infiniteCycle = !settings.infiniteCycle;
    graph::setColor(settings.infiniteCycle ? graph::White : graph::Black);
    text(valueX, 270, "In");
}

// The second level: returns when m, c, Esc or o ends the screen.
void changeDefaults(Pending (&pending)[lineCount]) {
    drawSecondLevelMenu();
    const pointer::Screen screen(secondLevelLayout());
    for (;;) {
        const char key = static_cast<char>(crt::readKey());
        for (int line = 0; line < lineCount; ++line)
            if (key == layout[line].key) editLine(pending[line], layout[line]);
        switch (key) {
            case cycleKey: toggleCycle(); break;
            case 'm': storePending(pending); return;
            case 'c':
            case static_cast<char>(key::Esc): return;
            case 'o': applyStartupDefaults(); return;
            default: break;
        }
    }
}

}  // namespace

void showDefaultsScreen() {
    Pending pending[lineCount];
    drawScreen(pending);
    const pointer::Screen screen(firstLevelLayout());
    for (;;) {
        const std::uint8_t key = crt::readKey();
        if (key == key::Esc || key == 'm') break;
        if (key == 'c') {
            changeDefaults(pending);
            break;
        }
    }
    drawCalculationScreen();
    refreshStatus();
}
