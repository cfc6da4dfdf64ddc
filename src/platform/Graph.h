#pragma once
// The graphics interface the program draws with, after the classic BGI:
// viewport-relative coordinates with clipping, a current colour, solid and dotted
// one-pixel lines, copy and XOR write modes, solid fills, the 8x8 bitmap font and the
// stroked Triplex font, pixel read-back and an absolute write-dot that ignores the
// viewport. Everything draws into the machine's video memory; backends show it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace graph {

enum Colour : int {
    Black, Blue, Green, Cyan, Red, Magenta, Brown, LightGray,
    DarkGray, LightBlue, LightGreen, LightCyan, LightRed, LightMagenta, Yellow, White
};
constexpr int DefaultFont = 0, TriplexFont = 1;
constexpr int HorizDir = 0;
constexpr int SolidLn = 0, DottedLn = 1;
constexpr int NormWidth = 1;
constexpr int CopyPut = 0, XorPut = 1;
constexpr int SolidFill = 1;
constexpr int Vga = 9, VgaHi = 2;  // the driver and mode that detection reports

// Start-up and modes.
int registerDriver();  // the built-in EGA/VGA driver: >= 0 means registered
int registerFont();    // the built-in Triplex font: >= 0 means registered
void detectGraph(std::int16_t& driver, std::int16_t& mode);
void initGraph();       // graphics mode, cleared, default state
void closeGraph();      // back to the (cleared) text screen
void restoreCrtMode();  // the (cleared) text screen; graphics state kept for setGraphMode
void setGraphMode(int mode);  // graphics again: cleared screen, default drawing state
int getGraphMode();
int getMaxX();  // 639
int getMaxY();  // 479

// Viewport and clearing.
struct ViewPort {
    int x1, y1, x2, y2;
    bool clip;
};
void setViewPort(int x1, int y1, int x2, int y2, bool clip);
ViewPort getViewSettings();
void clearDevice();    // whole screen to index 0, viewport reset, position (0, 0)
void clearViewPort();  // the viewport to index 0, position (0, 0)

// Colours and styles.
void setColor(int colour);
int getColor();
void setBkColor(int colour);  // only changes what index 0 shows
int getBkColor();
void setLineStyle(int style, unsigned pattern, int thickness);
void setWriteMode(int mode);
void setFillStyle(int pattern, int colour);

// Drawing, in viewport coordinates, clipped to the viewport.
void moveTo(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int x1, int y1, int x2, int y2);
void bar(int x1, int y1, int x2, int y2);  // filled, no outline, copy mode
void pieSlice(int x, int y, int startAngle, int endAngle, int radius);  // 0..360: filled disc

// Text: the top-left corner of the text at (x, y); only glyph pixels are painted.
// Font 0 is 8x8 (sizes 0 and 1 alike, larger sizes scaled); font 1 is Triplex.
void setTextStyle(int font, int direction, int size);
int textHeight(std::string_view text);
int textWidth(std::string_view text);
void outTextXY(int x, int y, std::string_view text);
// The texts written with outTextXY that the screen still shows as they were written
// (their pixels untouched since), as code page 437 lines from the top, the texts of
// one line left to right: what a screen reader is given of a graphics screen.
std::string shownTexts();

int getPixel(int x, int y);  // colour index, viewport coordinates; 0 outside the screen
// The BIOS write-dot: absolute screen coordinates, no viewport, no clipping beyond the
// screen's own edges (pixels outside the screen are dropped), copy mode.
void writeDotAbsolute(int x, int y, int colour);
// writeDotAbsolute (x, rows[i], colour) for each of count rows.
void writeDotsAbsolute(int x, const int* rows, std::size_t count, int colour);

}  // namespace graph
