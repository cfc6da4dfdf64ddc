#pragma once
// The calculation screen's command loop and the screens it opens.
#include "runtime/Extended.h"

void runCommandLoop();
// editNumber: types a number in place at (x, y); its value, or 0 for a text that is
// not a number.
Extended editNumber(int x, int y);
// Like editNumber, but tells whether the text was a number at all.
Extended editNumber(int x, int y, bool& isNumber);
void chooseMap();           // the text-mode map chooser
void showDefaultsScreen();  // the defaults screen
void showHelpScreen();      // the one-page key summary
