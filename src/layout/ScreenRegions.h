#pragma once
// The regions of the calculation screen shared by the screens and calculations that draw
// on it: viewports, the frame of a viewport and the message strip.
#include <string_view>

void setFullViewport();
void setPlotViewport();
// Draws the outline of the current viewport in a colour, leaving the colour as it was.
void frameViewport(int colour);
// Clears the message strip along the bottom and writes a message at x in a colour; the
// whole screen is the viewport afterwards.
void showMessage(std::string_view text, int x, int colour);
