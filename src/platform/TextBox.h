#pragma once
// Framed boxes of the text screen, written straight into its cells, and the short
// animation that grows a box from its centre. Rows and columns count from 1; an
// attribute is the cells' colour byte (background * 16 + foreground).
#include <cstdint>
#include <string_view>

// Grows a framed box from its centre to its full size, a step every few milliseconds.
void explodeBox(int row, int column, int height, int width, std::uint8_t attribute);
// A single-line frame around height x width cells filled with the fill character.
void drawBox(int row, int column, int height, int width, std::uint8_t attribute, std::uint8_t fill);
void fillBox(int row, int column, int height, int width, std::uint8_t attribute, std::uint8_t character);
// CP437 text into consecutive cells, wrapping at column 80.
void writeCells(int row, int column, std::uint8_t attribute, std::string_view text);
// Hides the text screen's cursor.
void hideTextCursor();
