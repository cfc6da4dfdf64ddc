// The help screen: one graphics page with the keys of the main menu and of the
// calculation screen, in the current language. Any key returns to the calculation
// screen, redrawn with an empty plot area.
#include <string_view>

#include "calc/Panels.h"
#include "calc/Screens.h"
#include "state/Settings.h"
#include "state/Texts.h"
#include "platform/Crt.h"
#include "platform/Pointer.h"
#include "platform/Graph.h"
#include "runtime/Cp437.h"

namespace {

// One line of the help page, drawn at pixel row y. Each Text holds the English and the Portuguese
// wording. A row whose key is empty in the current language gets no yellow label, and heading
// turns its text light cyan instead of white.
struct HelpRow {
    int y;
    Text key;  // empty: no key label (headings too)
    Text text;
    bool heading;
};

// Rows lie 15 pixels apart, with wider gaps around the headings. The B entry runs over two rows,
// the second with no key. Each text starts with two spaces: drawn at x 20, its first letter falls
// at 36, just after a three-character key such as "A :", which spans x 10 to 34 in the 8-pixel
// default font.
constexpr HelpRow rows[] = {
    {40, {"", ""}, {"MAIN MENU:", "MENU PRINCIPAL:"}, true},
    {60, {"A :", "S :"}, {"  Information about Orvane", "  Informaçoes sobre Orvane"_cp}, false},
    {75, {"S :", "C :"}, {"  Start calculations", "  Começa os cálculos"_cp}, false},
    {90, {"Q :", "V :"}, {"  Exit to DOS", "  Volta para o DOS"}, false},
    {130, {"", ""}, {"SETTINGS MENU:", "MENU:"}, true},
    {155, {"M :", "M :"}, {"  Choose the map to iterate", "  Escolhe o mapa para iterar"}, false},
    {170, {"X :", "X :"}, {"  Change the initial value of x(t)", "  Muda o valor inicial de x(t)"}, false},
    {185, {"A :", "E :"}, {"  Change the parameter α of the 1D map"_cp, "  Muda o parâmetro α do mapa 1D"_cp}, false},
    {200, {"R :", ""}, {"  Change the parameter ß of the 1D map"_cp, "  Muda o parâmetro ß do mapa 1D"_cp}, false},
    {215, {"I :", "I :"}, {"  Show the n-th iterate of the map", "  Mostra a n-ésima iteraçao do mapa"_cp}, false},
    {230, {"H :", "U :"}, {"  This help screen", "  Esta tela"}, false},
    {245, {"Y :", "Y :"}, {"  Evaluate the Lyapunov exponent", "  Calcula o expoente de Lyapunov"}, false},
    {260, {"B :", "B :"}, {"  After a transient time, a number of points is plotted as a",
     "  Após um transiente, um certo número de pontos sao plotados"_cp}, false},
    {275, {"", ""}, {"  function of the parameter", "  como funçao do parâmetro"_cp}, false},
    {290, {"T :", "T :"}, {"  Temporal evolution x(t) versus t", "  Evoluçao temporal x(t) contra t"_cp}, false},
    {305, {"F :", "R :"}, {"  x(t+1) versus x(t)", "  x(t+1) contra x(t)"}, false},
    {320, {"O :", "O :"}, {"  Toggle the sound on/off", "  Liga/desliga o som"}, false},
    {335, {"L :", "L :"}, {"  Draw lines connecting the points (not for bifurcations)",
     "  Traça linhas conectando os pontos (exceto para diagramas de bifurcaçao)"_cp}, false},
    {350, {"E :", "A :"}, {"  Evolve the system step by step, showing each iteration",
     "  Evolui o sistema passo a passo, mostrando cada iteraçao"_cp}, false},
    {365, {"S :", "S :"}, {"  Save the data in a file", "  Grava os dados em um arquivo"}, false},
    {380, {"P :", "P :"}, {"  Print screen on a HP LaserJet", "  Imprime a tela numa HP LaserJet"}, false},
    {395, {"D :", "D :"}, {"  Change the initial defaults", "  Muda os valores iniciais"}, false},
    {410, {"Z :", "Z :"}, {"  Select a specific region to zoom in/out",
     "  Seleciona uma específica regiao para dar zoom"_cp}, false},
};

constexpr Text pressAnyKey{"Press any key to go back ...", "Aperte qualquer tecla para retornar ..."};

}  // namespace

// Replaces the whole screen with the help page, waits for one key, then rebuilds the calculation
// screen, so any plot on it is lost. The drawing colour and background are saved on entry and set
// back before the redraw.
void showHelpScreen() {
    const int colour = graph::getColor();
    const int background = graph::getBkColor();

    // The page uses the full screen whatever viewport the caller left, framed in light gray on a
    // dark gray background.
    setFullViewport();
    graph::clearViewPort();
    graph::setBkColor(graph::DarkGray);
    frameViewport(graph::LightGray);

    graph::setColor(graph::Yellow);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 1);
    graph::outTextXY(260, 10, "ORVANE HELP");

    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    // Key and text differ in colour, so the colour is set before each draw rather than once per
    // row.
    for (const HelpRow& row : rows) {
        const std::string_view label = shown(row.key);
        if (!label.empty()) {
            graph::setColor(graph::Yellow);
            graph::outTextXY(10, row.y, label);
        }
        graph::setColor(row.heading ? graph::LightCyan : graph::White);
        graph::outTextXY(20, row.y, shown(row.text));
    }

    graph::setColor(graph::LightGreen);
    graph::outTextXY(190, 450, shown(pressAnyKey));
    // Built from the any-key layout and kept alive until the function returns, so its lifetime
    // covers the readKey call below.
    const pointer::Screen screen(pointer::anyKeyLayout());
    crt::readKey();  // one key byte: the scan code of an extended key is left to the next reader

    // The page is cleared before the saved colours return. drawCalculationScreen then draws the
    // panel, frames and status line again over an empty plot area.
    graph::clearDevice();
    graph::setBkColor(background);
    graph::setColor(colour);
    drawCalculationScreen();
}
