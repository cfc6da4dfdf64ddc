// Framed text-mode boxes written straight into the text screen's cells, and the short
// animation that grows a box from its centre.
#include <cmath>

#include "platform/TextBox.h"

#include "platform/Crt.h"

namespace {
// The frame's pieces as character codes of the text screen, used only by drawBox.
constexpr std::uint8_t kTopLeft = 0xDA, kHorizontal = 0xC4, kTopRight = 0xBF, kVertical = 0xB3,
                       kBottomRight = 0xD9, kBottomLeft = 0xC0;
}

// Writes one cell per byte, left to right. Past column 80 it goes on at column 1 of the next row,
// so three bytes written from column 79 fill columns 79 and 80, then column 1 of row + 1. No row
// limit is checked here.
void writeCells(int row, int column, std::uint8_t attribute, std::string_view text) {
    for (unsigned char ch : text) {
        crt::setCell(row, column, ch, attribute);
        if (++column > 80) column = 1, ++row;
    }
}

void fillBox(int row, int column, int height, int width, std::uint8_t attribute, std::uint8_t character) {
    // A box with no rows or no columns leaves the screen untouched.
    if (height <= 0 || width <= 0) return;
    for (int r = row; r < row + height; ++r)
        for (int c = column; c < column + width; ++c) crt::setCell(r, c, character, attribute);
}

// The frame lies outside the given area, one cell beyond each edge. A box at row 5, column 10 of 3
// x 20 cells has its corners at rows 4 and 8, columns 9 and 30. A fill of 0 keeps what the cells
// already show.
void drawBox(int row, int column, int height, int width, std::uint8_t attribute, std::uint8_t fill) {
    if (fill != 0) fillBox(row, column, height, width, attribute, fill);
    if (height <= 0) return;
    for (int i = 0; i < height; ++i) {
        crt::setCell(row + i, column - 1, kVertical, attribute);
        crt::setCell(row + i, column + width, kVertical, attribute);
    }
    if (width <= 0) return;
    for (int i = 0; i < width; ++i) {
        crt::setCell(row - 1, column + i, kHorizontal, attribute);
        crt::setCell(row + height, column + i, kHorizontal, attribute);
    }
    crt::setCell(row - 1, column - 1, kTopLeft, attribute);
    crt::setCell(row - 1, column + width, kTopRight, attribute);
    crt::setCell(row + height, column - 1, kBottomLeft, attribute);
    crt::setCell(row + height, column + width, kBottomRight, attribute);
}

// Five blank-filled frames grow from the centre, each shown for 10 ms, and the full box follows.
// Step i spans 2i/11 of the size, so 11 rows give heights 2, 4, 6, 8 and 10.
void explodeBox(int row, int column, int height, int width, std::uint8_t attribute) {
    const double stepRows = height / 11.0, stepCols = width / 11.0;
    const double centreRow = row + height / 2.0, centreCol = column + width / 2.0;
    for (int i = 1; i <= 5; ++i) {
        const int r = static_cast<int>(std::trunc(centreRow - i * stepRows));
        const int h = static_cast<int>(std::trunc(2 * i * stepRows));
        const int c = static_cast<int>(std::trunc(centreCol - i * stepCols));
        const int w = static_cast<int>(std::trunc(2 * i * stepCols));
        drawBox(r, c, h, w, attribute, ' ');
        crt::delay(10);
    }
    drawBox(row, column, height, width, attribute, ' ');
}

void hideTextCursor() { crt::hideCursor(); }
