// The calculation screen: the settings panel down the left quarter, the frame of the
// plot area, the status line and the message strip along the bottom.
#include "calc/Panels.h"

#include "calc/PanelTexts.h"
#include "state/ScreenRegions.h"
#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "runtime/Cp437.h"
#include "runtime/NumberText.h"

namespace {

// Height of a line of the 8x8 default font: the strip and the frames are laid out with it.
constexpr int lineHeight = 8;

void text(int x, int y, std::string_view s) { graph::outTextXY(x, y, s); }

}  // namespace

namespace panel {

void star(int y, int colour) {
    graph::setColor(colour);
    text(starX, y, "*");
}

void drawParameterHotLetters() {
    if (settings.english) {
        text(18, alphaY, "a");
        if (settings.twoParameters) text(26, betaY, "r");
    } else if (settings.twoParameters) {
        text(10, alphaY, "1");
        text(10, betaY, "2");
    } else {
        text(50, alphaY, "e");
    }
}

void drawParameterLabels() {
    if (settings.english) {
        text(10, alphaY, "P rameter(α):"_cp);
        if (settings.twoParameters) text(10, betaY, "Pa ameter(ß):"_cp);
    } else if (settings.twoParameters) {
        text(18, alphaY, ". α:"_cp);
        text(18, betaY, ". ß:"_cp);
    } else {
        text(10, alphaY, "Parâm tro(α):"_cp);
    }
}

void drawParameterValues() {
    text(valueX, alphaY, fixedText(settings.alpha, 5, 3));
    if (settings.twoParameters) text(valueX, betaY, fixedText(settings.beta, 5, 3));
}

void drawIterateValue() { text(valueX, iterateY, integerText(settings.iterate, 2)); }

std::string_view iterationsLabel() { return settings.english ? "Iterations:"_cp : "Iteraçoes :"_cp; }

void hideParameterRows() {
    graph::setColor(graph::Black);
    if (settings.english) {
        text(10, alphaY, "Parameter(α):"_cp);
        if (settings.twoParameters) text(10, betaY, "Parameter(ß):"_cp);
    } else if (settings.twoParameters) {
        text(10, alphaY, "1. α:"_cp);
        text(10, betaY, "2. ß:"_cp);
    } else {
        text(10, alphaY, "Parâmetro(α):"_cp);
    }
    drawParameterValues();
    text(10, iterateY, iterationsLabel());
    text(valueX, iterateY, "████"_cp);
}

}  // namespace panel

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
    text(115, 5, "0.54");

    // The plot area's frame.
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::setViewPort(settings.maxX / 4 + 3, 0, settings.maxX, settings.maxY - lineHeight - 4, true);
    frameViewport(graph::White);

    setFullViewport();
    graph::setColor(graph::White);
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 0);

    const bool english = settings.english;
    const bool parameterRows = settings.plotMode == PlotMode::timeEvolution || settings.plotMode == PlotMode::firstReturn;
    const bool iterateRow = settings.plotMode == PlotMode::firstReturn;

    // Hot letters, white.
    text(10, mapY, "M");
    text(10, x0Y, "x");
    if (parameterRows) drawParameterHotLetters();
    if (iterateRow) text(10, iterateY, "I");
    text(20, 260, "B");
    text(27, 240, "Y");
    text(28, 320, "O");
    text(20, 440, "Z");
    if (english) {
        text(20, 220, "H");
        text(20, 280, "T");
        text(20, 300, "F");
        text(20, 340, "L");
        text(36, 360, "E");
        text(20, 380, "S");
        text(20, 400, "P");
        text(20, 420, "D");
    } else {
        text(36, 220, "U");
        text(92, 280, "T");
        text(28, 300, "R");
        text(20, 340, "L");
        text(29, 360, "A");
        text(101, 380, "S");
        text(36, 400, "P");
        text(20, 420, "D");
    }

    // The rest of each label, light magenta.
    graph::setColor(graph::LightMagenta);
    text(20, mapY, english ? "ap: " : "apa:");
    text(20, x0Y, "(0): ");
    if (parameterRows) drawParameterLabels();
    if (iterateRow) text(18, iterateY, english ? "terations:"_cp : "teraçoes :"_cp);
    if (english) {
        text(30, 220, "elp");
        text(20, 240, "L apunov");
        text(28, 260, "ifurcation");
        text(27, 280, "ime evolution");
        text(30, 300, "irst return");
        text(20, 320, "S und");
        text(28, 340, "ine dots");
        text(20, 360, "St p by step");
        text(28, 380, "ave");
        text(29, 400, "rint");
    } else {
        text(20, 220, "Aj da");
        text(20, 240, "L apunov");
        text(28, 260, "ifurcaçao"_cp);
        text(20, 280, "Evoluçao  emporal"_cp);
        text(20, 300, "P imeiro Retorno");
        text(20, 320, "S m");
        text(28, 340, "igar pontos");
        text(20, 360, "P sso a Passo");
        text(20, 380, "Grava Dado");
        text(20, 400, "Im rime");
    }
    text(30, 420, "efaults");
    text(30, 440, "oom");

    refreshStatus();
}

void refreshStatus() {
    using namespace panel;
    graph::setColor(graph::White);
    showMessage(settings.english ? "Enter: start    P: pause    Q/Esc: quit         F1: Help"
                                 : "Enter: começa   P: pausa    Q/Esc: sai          F1: Ajuda"_cp,
                settings.maxX / 4, graph::White);
    text(55, x0Y, fixedText(settings.x0, 5, 3));
    selectCurrentMapTexts();
    text(300, 10, settings.mapFormula);
    text(50, mapY, settings.mapName);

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
    star(saveStarY, settings.saveData ? graph::Yellow : graph::Black);
    star(soundStarY, settings.sound ? graph::Yellow : graph::Black);
}
