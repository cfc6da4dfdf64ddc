#pragma once
// The settings panel's commands, described once: where each stands, its hot letter and
// label in each language, the key it types and the command it stands for. The panel's
// drawing, the Portuguese keys' meaning and the pointer targets all come from here.
#include <string_view>
#include <vector>

#include "platform/Pointer.h"

namespace panel {

// Rows of the panel (y of the text's top edge) and its columns.
constexpr int mapY = 70, x0Y = 90, alphaY = 110, betaY = 130, iterateY = 150;
constexpr int lyapunovStarY = 240, bifurcationStarY = 260, timeEvolutionStarY = 280, firstReturnStarY = 300,
              soundStarY = 320, lineDotsStarY = 340, stepByStepStarY = 360, saveStarY = 380;
constexpr int starX = 10, valueX = 115;

// When a row is on the panel.
enum class Shown {
    always,
    parameterModes,        // time evolution and first return
    oneParameterMap,       // parameter modes, a map of one parameter
    twoParameterMap,       // parameter modes, a map of two parameters
    firstReturn,
};

struct Command {
    bool english;          // the language whose panel shows it
    Shown shown;
    int y;
    int hotX;
    std::string_view hot;   // the hot letter, white
    int labelX;
    std::string_view label; // the rest, light magenta, with a gap where the hot letter stands
    char key;               // the key this language types for it
    char command;           // the command letter the command loop acts on
};

// The commands the panel shows now (language, mode and map), in drawing order.
std::vector<Command> shownCommands();
// The command a key of the current language stands for; the key itself when it is no
// command's key (Enter, q, ...), noCommand when the language drops it.
constexpr int noCommand = -1;
int commandOfKey(int key);

// Pointer targets of the calculation screen: the shown commands and the keys named on
// the status line.
pointer::Layout calculationLayout();
// The status line's keys alone (what a running calculation offers besides its pause).
std::vector<pointer::Target> statusTargets();

// "*" at the star column of row y in the colour (0 erases it); leaves the colour set.
void star(int y, int colour);
// The rows of the parameters alpha and beta, in the current colour and Language.
void drawParameterHotLetters();
void drawParameterLabels();
void drawParameterValues();                 // Str(alpha:5:3), and Str(beta:5:3) with two parameters
void drawIterateValue();                    // Str(iterate:2)
std::string_view iterationsLabel();        // "Iterations:" or its Portuguese form
// Erases the rows 110 to 150 (labels, values and the iterate field) in colour 0.
void hideParameterRows();

}  // namespace panel
