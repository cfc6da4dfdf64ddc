// The calculation screen's command loop: one key at a time, it switches the plot mode,
// edits values in place, toggles the options, opens the other screens and, on Enter,
// runs the calculation of the current mode. Portuguese hot letters are first turned
// into the English command letters, so every action below is written once.
#include <cstdint>

#include "calc/PanelTexts.h"
#include "calc/Panels.h"
#include "calc/Screens.h"
#include "state/Settings.h"
#include "calc/TypedNumber.h"
#include "manual/Manual.h"
#include "maps/MapCatalogue.h"
#include "output/Print.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/KeyCodes.h"
#include "platform/Pointer.h"
#include "platform/TextBox.h"
#include "plot/Calculations.h"
#include "runtime/Cp437.h"
#include "runtime/NumberText.h"

namespace {

constexpr int refusalMs = 2000;     // how long a refusal stays in the message strip
constexpr int messageX = 50;

bool parameterMode() {
    return settings.plotMode == PlotMode::timeEvolution || settings.plotMode == PlotMode::firstReturn;
}

// Down gives the next mode, Up the previous one, in the order b t f y.
int cycleMode(std::uint8_t scanCode) {
    constexpr char order[] = {PlotMode::bifurcation, PlotMode::timeEvolution, PlotMode::firstReturn,
                              PlotMode::lyapunov};
    int index = 0;
    while (index < 4 && order[index] != settings.plotMode) ++index;
    if (index == 4) index = 0;
    return order[(index + (scanCode == key::Down ? 1 : 3)) % 4];
}

void refuse(std::string_view english, std::string_view portuguese) {
    showMessage(settings.english ? english : portuguese, messageX, graph::White);
    crt::delay(refusalMs);
    refreshStatus();
}

void toggle(bool& option, int starY) {
    option = !option;
    panel::star(starY, option ? graph::Yellow : graph::Black);
}

void run() {
    setPlotViewport();
    graph::clearViewPort();
    setFullViewport();
    refreshStatus();
    settings.settingsChanged = false;
    bindCurrentMap();
    switch (settings.plotMode) {
        case PlotMode::bifurcation: plotBifurcation(); break;
        case PlotMode::timeEvolution: plotTimeEvolution(); break;
        case PlotMode::firstReturn: plotFirstReturn(); break;
        case PlotMode::lyapunov: plotLyapunov(); break;
        default: break;
    }
    settings.calcKey = 'j';  // no key yet: 'j' is no command of any run or screen
}

// A run in progress takes a tap anywhere off the panel's commands as its pause key.
void runByPointer() {
    pointer::Elsewhere pause(pointer::KeyStroke::plain('p'));
    run();
}

// Erases the value at (x, y) and lets the user type the new one there.
Extended editValue(double value, int x, int y) {
    graph::setColor(graph::Black);
    graph::outTextXY(x, y, fixedText(value, 5, 3));
    graph::setColor(graph::White);
    return editNumber(x, y);
}

// The n of the n-th iterate: whole numbers from 1 to 32767. A text that is not a number
// or a value below 1 opens the editor again (the refused text is erased first); larger
// values are held at the 16-bit limit.
void editIterate() {
    constexpr int fieldX = 123;
    std::string refused;
    for (;;) {
        graph::setColor(graph::Black);
        graph::outTextXY(panel::valueX, panel::iterateY, integerText(settings.iterate, 2));
        graph::outTextXY(panel::valueX, panel::iterateY, "███"_cp);
        graph::outTextXY(fieldX, panel::iterateY, refused);
        graph::setColor(graph::White);
        const TypedNumber typed = typeNumber(fieldX, panel::iterateY);
        if (typed.isNumber && typed.value >= 1) {
            settings.iterate = typed.value >= 32767 ? std::int16_t{32767} : static_cast<std::int16_t>(typed.value);
            return;
        }
        refused = typed.text;
    }
}

void switchMode(char mode) {
    using namespace panel;
    settings.plotMode = mode;
    switch (mode) {
        case PlotMode::bifurcation:
            settings.modeChanged = true;
            for (int y : {lyapunovStarY, firstReturnStarY, timeEvolutionStarY, soundStarY, lineDotsStarY, stepByStepStarY})
                star(y, graph::Black);
            star(bifurcationStarY, graph::Yellow);
            hideParameterRows();
            break;
        case PlotMode::lyapunov:
            for (int y : {firstReturnStarY, timeEvolutionStarY, bifurcationStarY, soundStarY, stepByStepStarY})
                star(y, graph::Black);
            star(lineDotsStarY, graph::Yellow);
            star(lyapunovStarY, graph::Yellow);
            hideParameterRows();
            break;
        case PlotMode::timeEvolution:
            settings.modeChanged = true;
            star(timeEvolutionStarY, graph::Yellow);
            if (settings.lineDots) star(lineDotsStarY, graph::Yellow);
            if (settings.sound) star(soundStarY, graph::Yellow);
            graph::setColor(graph::Black);
            graph::outTextXY(10, iterateY, iterationsLabel());
            drawIterateValue();
            for (int y : {bifurcationStarY, firstReturnStarY, lyapunovStarY}) star(y, graph::Black);
            if (!settings.lineDots) star(lineDotsStarY, graph::Black);
            graph::setColor(graph::White);
            drawParameterHotLetters();
            drawParameterValues();
            graph::setColor(graph::LightMagenta);
            drawParameterLabels();
            break;
        case PlotMode::firstReturn:
            settings.modeChanged = true;
            for (int y : {timeEvolutionStarY, bifurcationStarY, lyapunovStarY}) star(y, graph::Black);
            star(lineDotsStarY, graph::Yellow);
            star(firstReturnStarY, graph::Yellow);
            if (settings.sound) star(soundStarY, graph::Yellow);
            graph::setColor(graph::White);
            drawParameterValues();
            drawIterateValue();
            drawParameterHotLetters();
            graph::outTextXY(10, iterateY, "I");
            graph::setColor(graph::LightMagenta);
            drawParameterLabels();
            graph::outTextXY(10, iterateY, settings.english ? " terations:"_cp : " teraçoes :"_cp);
            break;
        default:
            break;
    }
}

void openMapChooser() {
    settings.settingsChanged = true;
    settings.modeChanged = true;
    chooseMap();
    applyMapDefaults();
    drawCalculationScreen();
    refreshStatus();
}

void openManual() {
    graph::restoreCrtMode();
    hideTextCursor();
    showManual();
    graph::setGraphMode(graph::getGraphMode());
    drawCalculationScreen();
    refreshStatus();
}

}  // namespace

void runCommandLoop() {
    drawCalculationScreen();
    graph::setColor(graph::White);
    bool quit = false;
    int key = 'j';  // no key yet: 'j' is no command, so the first pass refreshes nothing
    pointer::Screen screen(panel::calculationLayout());

    while (!quit) {
        const int previous = key;
        if (previous == 'p' || previous == 'z') refreshStatus();

        // After an accepted zoom of a sweep the diagram is drawn again at once.
        if (previous == 'z' && !settings.zoomFlag && !settings.settingsChanged &&
            (settings.plotMode == PlotMode::bifurcation || settings.plotMode == PlotMode::lyapunov)) {
            key = key::Enter;
        } else {
            screen.change(panel::calculationLayout());
            crt::waitForKey();
            key = panel::commandOfKey(crt::readKey());
            if (key == 0) {
                const std::uint8_t scanCode = crt::readKey();
                // Any other extended key is read as the character of its scan code, and
                // the switch below takes it as that command letter: F1 (59) is ';', the
                // manual; Ctrl+Right (116) is 't' and Alt+F10 (113) is 'q', as they
                // always were. Keep it so: the manual is reached only this way.
                if (scanCode == key::Down || scanCode == key::Up) key = cycleMode(scanCode);
                else key = scanCode;
            }
        }

        switch (key) {
            case key::Enter: runByPointer(); break;
            case key::Esc:
            case 'q': quit = true; break;
            case ';': openManual(); break;  // F1: its scan code 59 read as a letter
            case 'b':
            case 'y':
            case 't':
            case 'f': switchMode(static_cast<char>(key)); break;
            case 'x': settings.x0 = static_cast<double>(editValue(settings.x0, 55, panel::x0Y)); break;
            case 'a': settings.alpha = static_cast<double>(editValue(settings.alpha, panel::valueX, panel::alphaY)); break;
            case 'r': settings.beta = static_cast<double>(editValue(settings.beta, panel::valueX, panel::betaY)); break;
            case 'i':
                if (settings.plotMode == PlotMode::firstReturn) editIterate();
                break;
            case 's':
                if (!settings.infiniteCycle) toggle(settings.saveData, panel::saveStarY);
                else refuse("Save not available for infinite cycles...", "Gravar nao disponível para ciclos infinitos..."_cp);
                break;
            case 'o':
                if (parameterMode()) toggle(settings.sound, panel::soundStarY);
                else refuse("Sound not available in this mode...", "Som nao disponível neste modo..."_cp);
                break;
            case 'l':
                if (settings.plotMode == PlotMode::timeEvolution) toggle(settings.lineDots, panel::lineDotsStarY);
                else refuse("Not available in this mode...", "Nao disponível neste modo..."_cp);
                break;
            case 'e':
                if (parameterMode()) toggle(settings.stepByStep, panel::stepByStepStarY);
                else refuse("Not available in this mode...", "Nao disponível neste modo..."_cp);
                break;
            case 'm': openMapChooser(); break;
            case 'h': showHelpScreen(); break;
            case 'd': showDefaultsScreen(); break;
            case 'p': printScreen(); break;
            case 'z': selectZoomRegion(); break;
            default: break;
        }
    }
}
