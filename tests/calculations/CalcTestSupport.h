#pragma once
// Helpers of the calculation tests: a headless machine prepared as the command loop
// leaves it before a calculation, the data-file rules written out plainly, and the
// reading of data files and fixture images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calctest {

// Starts the headless machine with the key script and puts Settings in the state the
// command loop leaves before a calculation: start-up defaults, the map's defaults
// and texts, the mode, the map's functions bound, the whole screen as the viewport.
void prepare(char mapKind, char plotMode, const std::string& script = "", bool english = true);

// Runs a calculation; its exit code when the program ended inside it (66 when it waited
// for a key that the script does not have), else 0.
int run(void (*calculation)());

// R(w, d) of the data files: fixed point, d decimals, blanks on the left up to w
// characters, no minus sign on a value that rounds to zero, "-Inf" for minus infinity.
std::string R(long double value, int width, int decimals);
// I(w): the integer right-aligned in w characters.
std::string I(long long value, int width);

// The lines of a file, each of which must end with CR LF (checked); the last line is
// followed by nothing.
std::vector<std::string> fileLines(const std::string& contents);
// The seven header lines of the current mode, map, alpha and x0, built from the rules.
std::vector<std::string> expectedHeader();
// The data lines of the one data file "chaos1.dsf" after its header (the header is
// checked against expectedHeader).
std::vector<std::string> dataLinesOf(const std::string& contents);

// The number of 1000 Hz, 100 ms tones (the final beep) in the tone log.
int finalBeeps();

// Compares the screen with tests/fixtures/calculations/NAME (a PNG of 640x480); with
// ORVANE_UPDATE_FIXTURES=1 in the environment it writes the fixture instead.
::testing::AssertionResult screenMatchesFixture(const std::string& name);

}  // namespace calctest
