// The calculation screen: the settings panel down the left quarter, the frame of the
// plot area, the status line and the message strip along the bottom.
#include "calc/Panels.h"

#include <algorithm>

#include "calc/PanelTexts.h"
#include "layout/ScreenRegions.h"
#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "runtime/Cp437.h"
#include "runtime/NumberText.h"
#include "runtime/Version.h"

namespace {

// Height of a line of the 8x8 default font: the strip and the frames are laid out with it.
constexpr int lineHeight = 8;

// Shorthand for graph::outTextXY. Colour, font and viewport are whatever the caller last set.
void text(int x, int y, std::string_view s) { graph::outTextXY(x, y, s); }

}  // namespace

namespace panel {

namespace {

using S = Shown;

// Every command of the panel, English first; within a language in drawing order.
constexpr Command commands[] = {
    {true, S::always, mapY, 10, "M", 20, "ap: ", 'm', 'm'},
    {true, S::always, x0Y, 10, "x", 20, "(0): ", 'x', 'x'},
    {true, S::parameterModes, alphaY, 18, "a", 10, "P rameter(α):"_cp, 'a', 'a'},
    {true, S::twoParameterMap, betaY, 26, "r", 10, "Pa ameter(ß):"_cp, 'r', 'r'},
    {true, S::firstReturn, iterateY, 10, "I", 18, "terations:"_cp, 'i', 'i'},
    {true, S::always, 260, 20, "B", 28, "ifurcation", 'b', 'b'},
    {true, S::always, 240, 27, "Y", 20, "L apunov", 'y', 'y'},
    {true, S::always, 320, 28, "O", 20, "S und", 'o', 'o'},
    {true, S::always, 440, 20, "Z", 30, "oom", 'z', 'z'},
    {true, S::always, 220, 20, "H", 30, "elp", 'h', 'h'},
    {true, S::always, 280, 20, "T", 27, "ime evolution", 't', 't'},
    {true, S::always, 300, 20, "F", 30, "irst return", 'f', 'f'},
    {true, S::always, 340, 20, "L", 28, "ine dots", 'l', 'l'},
    {true, S::always, 360, 36, "E", 20, "St p by step", 'e', 'e'},
    {true, S::always, 380, 20, "S", 28, "ave", 's', 's'},
    {true, S::always, 400, 20, "P", 29, "rint", 'p', 'p'},
    {true, S::always, 420, 20, "D", 30, "efaults", 'd', 'd'},

    {false, S::always, mapY, 10, "M", 20, "apa:", 'm', 'm'},
    {false, S::always, x0Y, 10, "x", 20, "(0): ", 'x', 'x'},
    {false, S::twoParameterMap, alphaY, 10, "1", 18, ". α:"_cp, '1', 'a'},
    {false, S::twoParameterMap, betaY, 10, "2", 18, ". ß:"_cp, '2', 'r'},
    {false, S::oneParameterMap, alphaY, 50, "e", 10, "Parâm tro(α):"_cp, 'e', 'a'},
    {false, S::firstReturn, iterateY, 10, "I", 18, "teraçoes :"_cp, 'i', 'i'},
    {false, S::always, 260, 20, "B", 28, "ifurcaçao"_cp, 'b', 'b'},
    {false, S::always, 240, 27, "Y", 20, "L apunov", 'y', 'y'},
    {false, S::always, 320, 28, "O", 20, "S m", 'o', 'o'},
    {false, S::always, 440, 20, "Z", 30, "oom", 'z', 'z'},
    {false, S::always, 220, 36, "U", 20, "Aj da", 'u', 'h'},
    {false, S::always, 280, 92, "T", 20, "Evoluçao  emporal"_cp, 't', 't'},
    {false, S::always, 300, 28, "R", 20, "P imeiro Retorno", 'r', 'f'},
    {false, S::always, 340, 20, "L", 28, "igar pontos", 'l', 'l'},
    {false, S::always, 360, 29, "A", 20, "P sso a Passo", 'a', 'e'},
    {false, S::always, 380, 101, "S", 20, "Grava Dado", 's', 's'},
    {false, S::always, 400, 36, "P", 20, "Im rime", 'p', 'p'},
    {false, S::always, 420, 20, "D", 30, "efaults", 'd', 'd'},
};

// Time evolution and first return are the modes that show the parameter rows. In shownNow, every
// kind but always and firstReturn falls back on this.
bool parameterMode() {
    return settings.plotMode == PlotMode::timeEvolution || settings.plotMode == PlotMode::firstReturn;
}

// Whether the map's rows of the command are there (any mode), and whether the current
// mode shows them.
bool ofThisMap(const Command& c) {
    // Only the current language's half of the table counts. Map-dependent kinds follow
    // settings.twoParameters; every other kind passes whatever the mode, so commandOfKey accepts
    // their keys even while the row is hidden.
    if (c.english != settings.english) return false;
    if (c.shown == S::oneParameterMap) return !settings.twoParameters;
    if (c.shown == S::twoParameterMap) return settings.twoParameters;
    return true;
}

// Adds the mode on top of ofThisMap. For example, the Portuguese "1. α:" row appears only in time
// evolution or first return with a two-parameter map.
bool shownNow(const Command& c) {
    if (!ofThisMap(c)) return false;
    switch (c.shown) {
        case S::always: return true;
        case S::firstReturn: return settings.plotMode == PlotMode::firstReturn;
        default: return parameterMode();
    }
}

bool parameterRow(const Command& c) { return c.y == alphaY || c.y == betaY; }

// The status line's keys, as its text names them, and where the text stands.
struct StatusKey {
    std::string_view name;
    pointer::KeyStroke key;
};
// statusTargets looks these names up in the status line's text, so each must appear in both the
// English and the Portuguese line. Q/Esc is delivered as 'q', and F1 as the extended code 59.
constexpr StatusKey statusKeys[] = {
    {"Enter:", pointer::KeyStroke::plain(13)},
    {"P:", pointer::KeyStroke::plain('p')},
    {"Q/Esc:", pointer::KeyStroke::plain('q')},
    {"F1:", pointer::KeyStroke::extended(59)},
};
constexpr std::string_view statusEnglish = "Enter: start    P: pause    Q/Esc: quit         F1: Help";
constexpr std::string_view statusPortuguese = "Enter: começa   P: pausa    Q/Esc: sai          F1: Ajuda"_cp;

std::string_view statusLine() { return settings.english ? statusEnglish : statusPortuguese; }

// The clickable box is the horizontal union of the hot letter and the label, one row high. For the
// English alpha row the label starts at x 10 with its gap one cell in, at 10 + 8 = 18, which is
// hotX. The letter's box therefore lies inside the label's.
pointer::Area commandArea(const Command& c) {
    const pointer::Area hot = pointer::graphicsTextArea(c.hotX, c.y, static_cast<int>(c.hot.size()));
    const pointer::Area label = pointer::graphicsTextArea(c.labelX, c.y, static_cast<int>(c.label.size()));
    return {std::min(hot.left, label.left), hot.top, std::max(hot.right, label.right), hot.bottom};
}

}  // namespace

// The table's rows that pass shownNow, in table order. drawCalculationScreen draws from this copy.
std::vector<Command> shownCommands() {
    std::vector<Command> shown;
    for (const Command& c : commands)
        if (shownNow(c)) shown.push_back(c);
    return shown;
}

// Searches with ofThisMap, not shownNow, so the current mode never disables a key; the first
// matching row wins. In Portuguese 'u' gives 'h' and 'r' gives 'f'. With a one-parameter map 'e'
// gives 'a'; with two parameters '1' gives 'a' and '2' gives 'r'.
int commandOfKey(int key) {
    for (const Command& c : commands)
        if (ofThisMap(c) && c.key == key) return c.command;
    // A letter of the other language's panel that this one gives to another command
    // does nothing here (Portuguese has no e for the step-by-step option).
    if (!settings.english && (key == 'e' || key == '1' || key == '2')) return noCommand;
    // A key that is no row's key comes back unchanged, such as Enter (13) or 'q'.
    return key;
}

// Boxes for the status line: showMessage writes it at x = maxX / 4 and y = maxY - lineHeight - 2,
// the same maxY - 10 used here, at 8 pixels per byte of the line.
std::vector<pointer::Target> statusTargets() {
    std::vector<pointer::Target> targets;
    const std::string_view line = statusLine();
    const int x = settings.maxX / 4;
    const int y = settings.maxY - 10;
    for (const StatusKey& k : statusKeys) {
        const std::size_t at = line.find(k.name);
        // The box takes the name, the space after it and the next word. For "Enter:" at 0 the
        // search starts at 7 and stops at the space at 12, giving 12 cells. "F1:" is followed by
        // the last word, so no space is found and the box runs to the line's end.
        std::size_t end = line.find_first_of(' ', at + k.name.size() + 1);
        if (end == std::string_view::npos) end = line.size();
        pointer::Area area = pointer::graphicsTextArea(x + 8 * static_cast<int>(at), y, static_cast<int>(end - at));
        // Stretched to the bottom edge so that the strip below the text counts too.
        area.bottom = settings.maxY;
        targets.push_back({area, k.key});
    }
    return targets;
}

// Panel targets type the current language's key, not the command letter, so a click passes through
// commandOfKey like a keystroke.
pointer::Layout calculationLayout() {
    pointer::Layout layout;
    for (const Command& c : commands)
        if (shownNow(c)) layout.targets.push_back({commandArea(c), pointer::KeyStroke::plain(static_cast<std::uint8_t>(c.key))});
    for (const pointer::Target& t : statusTargets()) layout.targets.push_back(t);
    return layout;
}

void star(int y, int colour) {
    graph::setColor(colour);
    text(starX, y, "*");
}

// Draws every parameter row of this map in any mode, in the caller's colour. With a one-parameter
// map neither language has a beta row.
void drawParameterHotLetters() {
    for (const Command& c : commands)
        if (ofThisMap(c) && parameterRow(c)) text(c.hotX, c.y, c.hot);
}

void drawParameterLabels() {
    for (const Command& c : commands)
        if (ofThisMap(c) && parameterRow(c)) text(c.labelX, c.y, c.label);
}

void drawParameterValues() {
    text(valueX, alphaY, fixedText(settings.alpha, 5, 3));
    if (settings.twoParameters) text(valueX, betaY, fixedText(settings.beta, 5, 3));
}

void drawIterateValue() { text(valueX, iterateY, integerText(settings.iterate, 2)); }

std::string_view iterationsLabel() { return settings.english ? "Iterations:"_cp : "Iteraçoes :"_cp; }

// Erases by redrawing in black what the current settings would draw. It therefore has to run
// before settings.twoParameters or the language changes, or the old beta value or labels remain on
// screen.
void hideParameterRows() {
    graph::setColor(graph::Black);
    drawParameterHotLetters();
    drawParameterLabels();
    drawParameterValues();
    text(10, iterateY, iterationsLabel());
    // Four full-block cells cover the iterate value, which drawIterateValue writes two wide.
    text(valueX, iterateY, "████"_cp);
}

}  // namespace panel

// With maxX 639 and maxY 479, the panel's viewport spans x 0 to 159 and the plot frame spans 162
// to 639, both ending at y 467, the top of showMessage's strip.
void drawCalculationScreen() {
    using namespace panel;
    graph::clearDevice();
    graph::setBkColor(graph::Black);

    // The settings panel's frame; Trunc(maxX / 4) is taken in floating point.
    graph::setViewPort(0, 0, static_cast<int>(settings.maxX / 4.0), settings.maxY - lineHeight - 4, true);
    frameViewport(graph::White);
    graph::setColor(graph::Yellow);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 1);
    text(10, 5, "ORVANE  V");
    text(115, 5, programVersion);

    // The plot area's frame.
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::setViewPort(settings.maxX / 4 + 3, 0, settings.maxX, settings.maxY - lineHeight - 4, true);
    frameViewport(graph::White);

    setFullViewport();
    graph::setColor(graph::White);
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 0);

    // Hot letters white, then the rest of each label light magenta.
    const std::vector<Command> shown = shownCommands();
    for (const Command& c : shown) text(c.hotX, c.y, c.hot);
    graph::setColor(graph::LightMagenta);
    for (const Command& c : shown) text(c.labelX, c.y, c.label);

    refreshStatus();
}

// Draws over what is on the panel without clearing it: the status strip, x(0) five wide with three
// decimals, the map's formula and name, the parameter values in the two parameter modes, and the
// stars.
void refreshStatus() {
    using namespace panel;
    graph::setColor(graph::White);
    // showMessage leaves the full screen as the viewport, so the coordinates below are screen
    // coordinates.
    showMessage(statusLine(), settings.maxX / 4, graph::White);
    text(55, x0Y, fixedText(settings.x0, 5, 3));
    selectCurrentMapTexts();
    text(300, 10, settings.mapFormula);
    text(50, mapY, settings.mapName);

    // The chosen mode's star is drawn yellow and the other mode stars black. Time evolution draws
    // the iterate value in black, erasing it. First return draws it in white and always stars Line
    // dots.
    switch (settings.plotMode) {
        case PlotMode::bifurcation:
            star(firstReturnStarY, graph::Black);
            star(timeEvolutionStarY, graph::Black);
            star(lyapunovStarY, graph::Black);
            star(bifurcationStarY, graph::Yellow);
            break;
        case PlotMode::lyapunov:
            star(firstReturnStarY, graph::Black);
            star(timeEvolutionStarY, graph::Black);
            star(lyapunovStarY, graph::Yellow);
            break;
        case PlotMode::timeEvolution:
            graph::setColor(graph::White);
            drawParameterValues();
            graph::setColor(graph::Black);
            drawIterateValue();
            star(bifurcationStarY, graph::Black);
            star(firstReturnStarY, graph::Black);
            star(lyapunovStarY, graph::Black);
            star(timeEvolutionStarY, graph::Yellow);
            if (settings.lineDots) star(lineDotsStarY, graph::Yellow);
            if (settings.stepByStep) star(stepByStepStarY, graph::Yellow);
            break;
        case PlotMode::firstReturn:
            graph::setColor(graph::White);
            drawParameterValues();
            drawIterateValue();
            star(timeEvolutionStarY, graph::Black);
            star(bifurcationStarY, graph::Black);
            star(lyapunovStarY, graph::Black);
            star(firstReturnStarY, graph::Yellow);
            star(lineDotsStarY, graph::Yellow);
            if (settings.stepByStep) star(stepByStepStarY, graph::Yellow);
            break;
        default:
            break;
    }
    // Save and Sound are starred in every mode: yellow when on, black when off.
    star(saveStarY, settings.saveData ? graph::Yellow : graph::Black);
    star(soundStarY, settings.sound ? graph::Yellow : graph::Black);
}
