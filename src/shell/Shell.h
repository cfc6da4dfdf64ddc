#pragma once
// The program shell: entry, start-up, main menu, About screen, farewell, and the
// text-mode box.
#include <cstdint>
#include <string_view>

// The version shown in the main menu, the farewell box and --version.
inline constexpr std::string_view programVersion = "0.54";

// The whole program: returns its exit code. Reads the options (--help, --version,
// --desktop), then chooses the backend from ORVANE_VIDEO.
int orvaneMain(int argc, char** argv);
// Runs the program on the machine already started (platform::start); returns the exit
// code. Used by orvaneMain and by tests.
int runProgram(int argc, char** argv);

void startGraphics();
void drawMainMenu();
void showAboutScreen();

void explodeBox(int row, int column, int height, int width, std::uint8_t attribute);
void drawBox(int row, int column, int height, int width, std::uint8_t attribute, std::uint8_t fill);
void fillBox(int row, int column, int height, int width, std::uint8_t attribute, std::uint8_t character);
void writeCells(int row, int column, std::uint8_t attribute, std::string_view text);
