#pragma once
// The three built-in fonts, generated at build time from Debian's console and Hershey
// font packages (no font file is read at run time).
#include <array>
#include <cstdint>

namespace fonts {

// Bitmap glyphs of the 256 CP437 characters, one byte per row, bit 7 the leftmost pixel.
const std::array<std::uint8_t, 8>& glyph8x8(std::uint8_t character);
const std::array<std::uint8_t, 16>& glyph8x16(std::uint8_t character);

// A stroked glyph in Hershey units: x to the right of the glyph's centre, y downwards
// from the centre line (capitals reach about -12, the baseline is at about +9).
// coordinates holds pairs (x, y); a pair with x == penUp lifts the pen.
struct StrokeGlyph {
    std::int8_t left;   // left edge relative to the centre (negative)
    std::int8_t right;  // right edge relative to the centre
    const std::int8_t* coordinates;
    std::uint16_t pairCount;
};
constexpr std::int8_t penUp = -128;
// The Triplex glyph of a CP437 character: ASCII 32..126 and alpha (E0h); other
// characters give the blank.
const StrokeGlyph& triplexGlyph(std::uint8_t character);

}  // namespace fonts
