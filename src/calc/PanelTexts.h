#pragma once
// Pieces of the settings panel shared by its full redraw (Panels.cpp) and by the
// command loop, which redraws single rows when the calculation mode changes.
#include <string_view>

namespace panel {

// Rows of the panel (y of the text's top edge) and its columns.
constexpr int mapY = 70, x0Y = 90, alphaY = 110, betaY = 130, iterateY = 150;
constexpr int lyapunovStarY = 240, bifurcationStarY = 260, timeEvolutionStarY = 280, firstReturnStarY = 300,
              soundStarY = 320, lineDotsStarY = 340, stepByStepStarY = 360, saveStarY = 380;
constexpr int starX = 10, valueX = 115;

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
