#pragma once
// The program's icon: a small bifurcation diagram of the logistic map, white dots and
// light grey axes on black as on the calculation screen, in the 16 EGA colours, drawn
// at any size. The window shows it (platform/sdl); tools/icon writes it as the PNG and
// SVG icons of the desktop entry.
#include <cstdint>
#include <vector>

namespace icon {

// A pixel outside the rounded tile.
constexpr std::uint8_t transparent = 0xFF;

// size × size pixels, row by row from the top: EGA colour indices (0-15) or
// transparent. Sizes below 16 are drawn at 16.
std::vector<std::uint8_t> drawIcon(int size);

}  // namespace icon
