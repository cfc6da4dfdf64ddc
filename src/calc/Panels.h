#pragma once
// The calculation screen: settings panel, plot frame, status line and message strip.
#include <string_view>

void drawCalculationScreen();
void refreshStatus();
void showMessage(std::string_view text, int x, int colour);
void setFullViewport();
void setPlotViewport();
void frameViewport(int colour);
void hideTextCursor();
