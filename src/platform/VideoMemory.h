#pragma once
// The display adapter's memory: a 640x480 plane of colour indices for graphics mode and
// an 80x25 plane of character/attribute cells for text mode, and which one is shown.
// Backends turn it into pixels with renderScreen; nothing else reads it from outside.
#include <array>
#include <cstdint>
#include <vector>

struct VideoMemory {
    static constexpr int width = 640;
    static constexpr int height = 480;
    static constexpr int textColumns = 80;
    static constexpr int textRows = 25;

    std::array<std::uint8_t, width * height> pixels{};      // colour index per pixel
    std::array<std::uint16_t, textColumns * textRows> cells{};  // char low byte, attribute high byte
    bool graphicsMode = false;
    std::uint8_t backgroundColour = 0;  // the palette entry that index 0 shows
    bool cursorVisible = true;
    int cursorRow = 1, cursorColumn = 1;
};

// The 16-colour EGA/VGA palette as 0xRRGGBB.
extern const std::array<std::uint32_t, 16> egaPalette;

// The picture the user sees, 640x480 pixels of 0xRRGGBB: the graphics plane through the
// palette, or the text plane drawn with 8x16 cells in the middle 400 rows.
void renderScreen(const VideoMemory& video, std::vector<std::uint32_t>& rgb);
// Whether two video memories show the same picture (only the plane that is shown counts).
bool sameScreen(const VideoMemory& a, const VideoMemory& b);

// Writes what renderScreen shows as a PNG file; false when the file cannot be written.
bool writeScreenPng(const VideoMemory& video, const char* path);
// The text plane as 25 lines of UTF-8 text (for checks of text screens).
std::vector<std::uint8_t> textScreenUtf8(const VideoMemory& video);
