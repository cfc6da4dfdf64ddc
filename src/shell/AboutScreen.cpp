// The About screen: what the program is, on what terms it may be passed on, where to
// write, and how to start it. Any key returns to the main menu.
#include <string_view>

#include "layout/ScreenRegions.h"
#include "state/Settings.h"
#include "state/Texts.h"
#include "platform/Crt.h"
#include "platform/Pointer.h"
#include "platform/Graph.h"
#include "runtime/Cp437.h"
#include "runtime/Version.h"
#include "shell/Shell.h"

namespace {

// Each row pairs a vertical position with a Text whose initializers give an English and a
// Portuguese string; shown() turns the Text into the string that is drawn.
struct Line {
    int y;
    Text text;
};

// Description, distribution terms and the invitation to write, from x = 30.
constexpr Line descriptionLines[] = {
    {70, {"ORVANE draws bifurcation diagrams, Lyapunov exponents, time evolutions",
     "ORVANE desenha diagramas de bifurcaçao, expoentes de Lyapunov, evoluçoes"_cp}},
    {80, {"and first-return diagrams of seven one-dimensional maps x(t+1) = f(x(t)),",
     "temporais e diagramas de primeiro retorno de sete mapas unidimensionais,"}},
    {90, {"with zoom, data files, printing and an on-line manual.",
     "com zoom, arquivos de dados, impressao e um manual on-line."}},
    {100, {"It is meant for classes and for self-study of chaos in simple systems.",
     "Destina-se a aulas e ao estudo individual do caos em sistemas simples."}},
    {120, {"It may be copied and shared freely for teaching and research, as long",
     "Pode ser copiado e distribuído livremente para ensino e pesquisa, desde"_cp}},
    {130, {"as it is passed on complete, unchanged and free of charge. It comes",
     "que seja passado adiante completo, sem alteraçoes e sem cobrança. Vem"_cp}},
    {140, {"with no warranty of any kind; use it at your own risk.",
     "sem garantia de espécie alguma; use-o por sua conta e risco."_cp}},
    {170, {"Write to the address below to hear of new releases, or to send your",
     "Escreva para o endereço abaixo para saber de novas versoes ou para enviar"_cp}},
    {180, {"comments, suggestions and error reports.", "comentários, sugestoes e relatos de erros."_cp}},
};

// The usage and option lines are drawn at x = 30, y = 300 and 320. That is below the contact
// block, which ends at y = 260.
constexpr Text usage{"USAGE: ORVANe [p]", "USO: ORVANe [p]"};
constexpr Text option{"Switch: p - messages in portuguese  (default is english)",
                      "Opçao: p - mensagens em português  (default é inglês)"_cp};
// This prompt is drawn in light green at (150, 400), apart from the white text above it.
constexpr Text pressAnyKey{"Press any key to return to the main menu ...", "Aperte qualquer tecla para continuar ..."};

// The contact, the same in both languages, from x = 180.
constexpr std::string_view contactLines[] = {
    "ORVANE project",
    "Nonlinear Dynamics Teaching Group",
    "Example Institute, 1 Sample Street",
    "00000-000 Exampletown",
    "orvane@example.org",
};

}  // namespace

// Draws the whole screen, waits for one key and then restores only the drawing colour and
// background colour it saved. The text style and viewport set here stay as they are when it
// returns.
void showAboutScreen() {
    // Both colours are read before anything is drawn, because every step below changes one or the
    // other.
    const int colour = graph::getColor();
    const int background = graph::getBkColor();

    // The device is cleared first and the viewport is reset to the full screen, so the frame is
    // drawn around the whole screen and not around whatever viewport the caller left.
    graph::clearDevice();
    setFullViewport();
    frameViewport(graph::White);
    graph::setBkColor(graph::DarkGray);

    graph::setColor(graph::Yellow);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 4);
    // The title uses the large triplex font. The version string is placed at x = 300 so that it
    // follows the title's text on the same row.
    graph::outTextXY(135, 10, "ORVANE  V");
    graph::outTextXY(300, 10, programVersion);

    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::setColor(graph::White);
    // Every description row starts at x = 30 at its own y. The larger jumps (100 to 120, 140 to
    // 170) leave blank space between the paragraphs.
    for (const Line& line : descriptionLines) graph::outTextXY(30, line.y, shown(line.text));
    // The five contact lines start at y = 220 and step 10 pixels each, so the last one sits at y =
    // 260.
    int y = 220;
    for (std::string_view line : contactLines) {
        graph::outTextXY(180, y, line);
        y += 10;
    }
    graph::outTextXY(30, 300, shown(usage));
    graph::outTextXY(30, 320, shown(option));

    graph::setColor(graph::LightGreen);
    graph::outTextXY(150, 400, shown(pressAnyKey));
    // This object stays in scope until the function returns, so it is alive while the key is read.
    const pointer::Screen screen(pointer::anyKeyLayout());
    crt::readKey();  // one key byte: the scan code of an extended key is left to the next reader

    graph::setBkColor(background);
    graph::setColor(colour);
}
