#pragma once
// The calculation screen: settings panel, plot frame, status line and message strip.
#include "layout/ScreenRegions.h"

void drawCalculationScreen();
void refreshStatus();
