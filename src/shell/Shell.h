#pragma once
// The program shell: entry, start-up, main menu, About screen and farewell.
#include <cstdint>
#include <string_view>

// The whole program: returns its exit code. Reads the options (--help, --version,
// --desktop), then chooses the backend from ORVANE_VIDEO.
int orvaneMain(int argc, char** argv);
// Runs the program on the machine already started (platform::start); returns the exit
// code. Used by orvaneMain and by tests.
int runProgram(int argc, char** argv);

void startGraphics();
void drawMainMenu();
void showAboutScreen();
