#pragma once
// Checks of what a headless run left on the screen: whether a text stands at a place in
// a colour (its glyph pixels are found by drawing it on a scratch copy of the screen),
// and runs that also keep a copy of the screen at every delay, to see a message that is
// shown only while the program waits.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/VideoMemory.h"

namespace calctest {

using Pixels = std::array<std::uint8_t, VideoMemory::width * VideoMemory::height>;

// The pixels that the text paints at (x, y), absolute, in the given font and size.
std::vector<std::pair<int, int>> glyphPixels(int x, int y, std::string_view text, int font = 0, int size = 1);

// Every glyph pixel of the text at (x, y) has the colour (on the current screen, or on a
// recorded one).
::testing::AssertionResult showsText(int x, int y, std::string_view text, int colour, int font = 0, int size = 1);
::testing::AssertionResult showsText(const Pixels& screen, int x, int y, std::string_view text, int colour);

// Number of pixels in the rectangle (inclusive) that are not the background 0.
int inkIn(int x1, int y1, int x2, int y2);

// The star column of a panel row: "lit" (yellow star), "off" (nothing drawn) or "other".
std::string starAt(int y);

// Runs the whole program headless (test::runProgram) from a fresh Settings record, as a
// new start of the program would have it.
int run(const std::string& script, const std::vector<std::string>& args = {});

// Runs the whole program headless like run, keeping a copy of the screen at
// each delay of at least minimumMs milliseconds.
struct RecordedRun {
    int exitCode = 0;
    std::vector<Pixels> screensAtDelays;
};
RecordedRun runRecordingDelays(const std::string& script, const std::vector<std::string>& args, int minimumMs);

}  // namespace calctest
