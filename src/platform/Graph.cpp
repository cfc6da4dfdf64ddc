// The graphics interface over the machine's 640x480 plane of colour indices.
// Lines are Bresenham lines with an optional 16-bit dash pattern; XOR mode applies to
// lines and rectangles; bars, discs and text always paint. Every pixel is clipped to
// the viewport (when clipping is on) and to the screen, so coordinates of any size are
// safe: far-away line ends are cut to the visible area before they are stepped.
#include "platform/Graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/Fonts.h"
#include "platform/Machine.h"

namespace graph {

namespace {
using platform::machine;

// Every pixel index below is y * kWidth + x into the video memory's pixel array, so this width is
// also the row stride.
constexpr int kWidth = VideoMemory::width, kHeight = VideoMemory::height;

// Drawing calls read colour, write mode, viewport and text style from this shared state at the
// moment they run, so a style set once applies to every later call until changed.
platform::GraphicsState& state() noexcept { return machine().graphics; }
VideoMemory& video() noexcept { return machine().video; }

struct ClipRect {
    int left, top, right, bottom;  // absolute, inclusive
};

// With clipping off the limit is the whole screen; with it on, the viewport is clamped to the
// screen so the rectangle never reaches outside the pixel array.
ClipRect clipRect() {
    const ViewPort& vp = state().viewPort;
    if (!vp.clip) return {0, 0, kWidth - 1, kHeight - 1};
    return {std::max(vp.x1, 0), std::max(vp.y1, 0), std::min(vp.x2, kWidth - 1), std::min(vp.y2, kHeight - 1)};
}

// One pixel at absolute coordinates, clipped, in the given mode.
inline void plot(const ClipRect& clip, long long x, long long y, int colour, int mode) {
    // Coordinates are long long so far-off positions from lines and text are rejected here rather
    // than wrapping. XOR mode keeps the result in 0..15: a pixel of 12 XORed with colour 7 becomes
    // 11.
    if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return;
    std::uint8_t& p = video().pixels[y * kWidth + x];
    p = mode == XorPut ? static_cast<std::uint8_t>((p ^ colour) & 0x0F) : static_cast<std::uint8_t>(colour & 0x0F);
}

// Cuts the segment to the rectangle (Liang-Barsky); false if nothing is left.
bool cutSegment(double& x1, double& y1, double& x2, double& y2, const ClipRect& r) {
    // t runs along the segment from (x1, y1) at 0 to (x2, y2) at 1; the loop narrows [t0, t1] to
    // the part inside the rectangle.
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    // The rectangle is grown by one pixel on every side, so endpoints rounded afterwards stay on
    // or just beyond the edge and plot trims any pixel that lands outside.
    const double q[4] = {x1 - (r.left - 1), (r.right + 1) - x1, y1 - (r.top - 1), (r.bottom + 1) - y1};
    for (int i = 0; i < 4; ++i) {
        // A zero p means the segment runs parallel to that edge: it is either wholly outside it or
        // that edge does not limit it.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            const double t = q[i] / p[i];
            // Edges the segment enters through raise t0, edges it leaves through lower t1; t0 > t1
            // afterwards means it misses the rectangle.
            if (p[i] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) return false;
    const double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy, nx2 = x1 + t1 * dx, ny2 = y1 + t1 * dy;
    x1 = std::round(nx1), y1 = std::round(ny1), x2 = std::round(nx2), y2 = std::round(ny2);
    return true;
}

// A line between absolute points with the current colour, pattern and write mode.
void absoluteLine(long long x1, long long y1, long long x2, long long y2, unsigned pattern) {
    const ClipRect clip = clipRect();
    if (clip.left > clip.right || clip.top > clip.bottom) return;
    // Only ends beyond 65536 are cut first, so ordinary lines keep their exact Bresenham pixels
    // and their dash pattern starts at the given first end; plot trims their off-screen pixels.
    constexpr long long kNear = 1 << 16;
    if (std::llabs(x1) > kNear || std::llabs(y1) > kNear || std::llabs(x2) > kNear || std::llabs(y2) > kNear) {
        double a = double(x1), b = double(y1), c = double(x2), d = double(y2);
        if (!cutSegment(a, b, c, d, clip)) return;
        x1 = static_cast<long long>(a), y1 = static_cast<long long>(b);
        x2 = static_cast<long long>(c), y2 = static_cast<long long>(d);
    }
    const int colour = state().colour, mode = state().writeMode;
    // Bresenham's all-octant form: dy is kept negative, err starts at dx + dy, and sx, sy give the
    // stepping direction.
    long long dx = std::llabs(x2 - x1), dy = -std::llabs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long long err = dx + dy;
    unsigned bit = 0;
    for (;;) {
        // Bit 15 of the pattern comes first, one bit per stepped pixel, repeating every 16;
        // clipped pixels use up bits too. 0xCCCC gives two pixels on, two off.
        if (pattern & (0x8000u >> (bit++ & 15))) plot(clip, x1, y1, colour, mode);
        // The end point is plotted before the test, so a line from a point to itself paints
        // exactly one pixel.
        if (x1 == x2 && y1 == y2) break;
        const long long e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

// Corners may come in either order. After clamping, a rectangle wholly outside the clip has x1 >
// x2 or y1 > y2 and the loops paint nothing. Write mode is not consulted.
void fillAbsolute(long long x1, long long y1, long long x2, long long y2, int colour) {
    const ClipRect clip = clipRect();
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max<long long>(x1, clip.left), x2 = std::min<long long>(x2, clip.right);
    y1 = std::max<long long>(y1, clip.top), y2 = std::min<long long>(y2, clip.bottom);
    for (long long y = y1; y <= y2; ++y)
        for (long long x = x1; x <= x2; ++x) video().pixels[y * kWidth + x] = static_cast<std::uint8_t>(colour & 15);
}

// Viewport-relative to absolute, whether or not clipping is on; long long keeps the sum from
// overflowing int.
long long absX(long long x) { return x + state().viewPort.x1; }
long long absY(long long y) { return y + state().viewPort.y1; }

// Triplex sizes as scale factors of the font's own units, chosen so that the program's
// titles fit the room their layouts give them ("ORVANE  V" before "0.54").
double triplexScale(int size) {
    // Indexed by text size clamped to 0..10: size 0 gives 0.95, size 4 gives 0.9, size 10 gives
    // 4.0.
    static const double scales[] = {0.95, 0.55, 0.6, 0.75, 0.9, 4.0 / 3, 5.0 / 3, 2.0, 2.5, 3.0, 4.0};
    return scales[std::clamp(size, 0, 10)];
}

// The advance is the glyph's width, right minus left, times the scale and rounded: a width of 20
// at scale 2.0 advances 40 pixels.
int triplexAdvance(std::uint8_t ch, double scale) {
    const fonts::StrokeGlyph& g = fonts::triplexGlyph(ch);
    return static_cast<int>(std::lround((g.right - g.left) * scale));
}

// Sizes 0 and 1 both draw the 8x8 font unscaled; size 3 makes each font pixel a 3x3 block.
int bitmapScale() { return std::max(state().textSize, 1); }

// A text as written: where its pixels are, and a digest of them just after.
struct WrittenText {
    long long left, top, right, bottom;  // absolute, inclusive, within the screen
    std::uint64_t digest;
    std::string text;
};
// Kept in the order written and capped at writtenTextsKept entries.
std::vector<WrittenText> writtenTexts;
constexpr std::size_t writtenTextsKept = 512;

// A running xor-and-multiply hash of every colour index in the rectangle, row by row; callers pass
// boxes already clamped to the screen.
std::uint64_t pixelDigest(long long left, long long top, long long right, long long bottom) {
    std::uint64_t h = 1469598103934665603ull;
    const auto& pixels = video().pixels;
    for (long long y = top; y <= bottom; ++y)
        for (long long x = left; x <= right; ++x) h = (h ^ pixels[y * kWidth + x]) * 1099511628211ull;
    return h;
}

// Any overdraw or clear that alters a pixel in the box normally changes the digest and drops the
// text from the shown set; repainting the same pixels makes it count again.
bool stillShown(const WrittenText& t) { return pixelDigest(t.left, t.top, t.right, t.bottom) == t.digest; }

// The box is clamped to the screen; texts wholly off-screen or made only of spaces are not kept.
// When the list is full, texts no longer shown go first, then the oldest.
void rememberText(long long left, long long top, long long right, long long bottom, std::string_view text) {
    left = std::max(left, 0LL), top = std::max(top, 0LL);
    right = std::min(right, static_cast<long long>(kWidth - 1)), bottom = std::min(bottom, static_cast<long long>(kHeight - 1));
    if (left > right || top > bottom || text.find_first_not_of(' ') == std::string_view::npos) return;
    if (writtenTexts.size() >= writtenTextsKept)
        std::erase_if(writtenTexts, [](const WrittenText& t) { return !stillShown(t); });
    if (writtenTexts.size() >= writtenTextsKept) writtenTexts.erase(writtenTexts.begin());
    writtenTexts.push_back({left, top, right, bottom, pixelDigest(left, top, right, bottom), std::string(text)});
}
}  // namespace

// Both fixed results are non-negative, which the interface reads as registered.
int registerDriver() { return 0; }
int registerFont() { return 1; }

void detectGraph(std::int16_t& driver, std::int16_t& mode) {
    driver = Vga;
    mode = VgaHi;
}

void initGraph() { setGraphMode(VgaHi); }

void closeGraph() { restoreCrtMode(); }

// Only video memory changes here; the graphics state stays as it was until setGraphMode resets it.
void restoreCrtMode() {
    VideoMemory& v = video();
    v.graphicsMode = false;
    v.cells.fill(0x0720);
    v.cursorRow = v.cursorColumn = 1;
    v.cursorVisible = true;
}

// State is reset to its defaults before the mode is recorded, and the remembered texts go with the
// cleared pixels.
void setGraphMode(int mode) {
    platform::resetGraphicsState();
    state().mode = mode;
    VideoMemory& v = video();
    v.graphicsMode = true;
    v.backgroundColour = 0;
    v.pixels.fill(0);
    writtenTexts.clear();
}

int getGraphMode() { return state().mode; }
int getMaxX() { return kWidth - 1; }
int getMaxY() { return kHeight - 1; }

void setViewPort(int x1, int y1, int x2, int y2, bool clip) {
    // Rectangles off the screen or inverted are ignored, keeping the previous viewport and current
    // position.
    if (x1 < 0 || y1 < 0 || x2 >= kWidth || y2 >= kHeight || x1 > x2 || y1 > y2) return;
    state().viewPort = {x1, y1, x2, y2, clip};
    state().currentX = state().currentY = 0;
}

ViewPort getViewSettings() { return state().viewPort; }

void clearDevice() {
    video().pixels.fill(0);
    writtenTexts.clear();
    state().viewPort = {0, 0, kWidth - 1, kHeight - 1, true};
    state().currentX = state().currentY = 0;
}

// Fills the viewport whatever its clip flag; remembered texts there stay listed but their digests
// stop matching.
void clearViewPort() {
    const ViewPort& vp = state().viewPort;
    for (int y = vp.y1; y <= vp.y2; ++y)
        std::fill_n(video().pixels.begin() + y * kWidth + vp.x1, vp.x2 - vp.x1 + 1, 0);
    state().currentX = state().currentY = 0;
}

void setColor(int colour) { state().colour = colour & 15; }
int getColor() { return state().colour; }
void setBkColor(int colour) { video().backgroundColour = static_cast<std::uint8_t>(colour & 15); }
int getBkColor() { return video().backgroundColour; }

// Thickness is ignored. Styles 2 and 3 get fixed patterns; any style other than 0 to 3 uses the
// low 16 bits of the given pattern, read most significant bit first.
void setLineStyle(int style, unsigned pattern, int /*thickness*/) {
    state().lineStyle = style;
    switch (style) {
        case SolidLn: state().linePattern = 0xFFFF; break;
        case DottedLn: state().linePattern = 0xCCCC; break;
        case 2: state().linePattern = 0xFC78; break;  // centre line
        case 3: state().linePattern = 0xF8F8; break;  // dashed
        default: state().linePattern = pattern & 0xFFFF; break;
    }
}

void setWriteMode(int mode) { state().writeMode = mode == XorPut ? XorPut : CopyPut; }

// bar paints with the fill colour only; the stored pattern does not change what it paints.
void setFillStyle(int pattern, int colour) {
    state().fillPattern = pattern;
    state().fillColour = colour & 15;
}

// Only stored: line takes both ends explicitly and does not move or use it.
void moveTo(int x, int y) {
    state().currentX = x;
    state().currentY = y;
}

void line(int x1, int y1, int x2, int y2) {
    absoluteLine(absX(x1), absY(y1), absX(x2), absY(y2), state().linePattern);
}

void rectangle(int x1, int y1, int x2, int y2) {
    // Four sides that share no pixel, so a rectangle drawn twice in XOR mode vanishes
    // and one drawn once in XOR mode keeps its corners.
    const unsigned p = state().linePattern;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // For (0,0)-(3,2): top and bottom rows of four pixels each, and the sides just the one pixel
    // at y = 1.
    absoluteLine(absX(x1), absY(y1), absX(x2), absY(y1), p);
    if (y2 != y1) absoluteLine(absX(x1), absY(y2), absX(x2), absY(y2), p);
    if (y2 - y1 > 1) {
        absoluteLine(absX(x1), absY(y1 + 1), absX(x1), absY(y2 - 1), p);
        if (x2 != x1) absoluteLine(absX(x2), absY(y1 + 1), absX(x2), absY(y2 - 1), p);
    }
}

void bar(int x1, int y1, int x2, int y2) { fillAbsolute(absX(x1), absY(y1), absX(x2), absY(y2), state().fillColour); }

// The whole disc is drawn whatever the angles. A limit of r² + r rounds the rim: for radius 2 the
// limit is 6, so (1, 2) at 5 is in and (2, 2) at 8 is out.
void pieSlice(int x, int y, int /*startAngle*/, int /*endAngle*/, int radius) {
    if (radius < 0) radius = -radius;
    const ClipRect clip = clipRect();
    const long long cx = absX(x), cy = absY(y);
    const long long limit = static_cast<long long>(radius) * radius + radius;
    auto inside = [&](long long dx, long long dy) { return dx * dx + dy * dy <= limit; };
    for (long long dy = -radius; dy <= radius; ++dy)
        for (long long dx = -radius; dx <= radius; ++dx) {
            if (!inside(dx, dy)) continue;
            // A pixel with any of its four neighbours outside is rim and takes the current colour;
            // the rest take the fill colour. Radius 0 paints only the centre, as rim.
            const bool edge = !inside(dx + 1, dy) || !inside(dx - 1, dy) || !inside(dx, dy + 1) || !inside(dx, dy - 1);
            plot(clip, cx + dx, cy + dy, edge ? state().colour : state().fillColour, CopyPut);
        }
}

// Direction is ignored; any font other than Triplex selects the 8x8 font.
void setTextStyle(int font, int /*direction*/, int size) {
    state().font = font == TriplexFont ? TriplexFont : DefaultFont;
    state().textSize = std::clamp(size, 0, 10);
}

// The text is not looked at. Triplex height is 32 font units scaled and truncated: size 4 gives 32
// × 0.9 = 28.8, so 28.
int textHeight(std::string_view) {
    if (state().font == DefaultFont) return 8 * bitmapScale();
    return static_cast<int>(32 * triplexScale(state().textSize));
}

int textWidth(std::string_view text) {
    if (state().font == DefaultFont) return static_cast<int>(text.size()) * 8 * bitmapScale();
    const double scale = triplexScale(state().textSize);
    int width = 0;
    // Summing the same rounded advances drawText steps by keeps the width equal to the pen's
    // actual travel.
    for (unsigned char ch : text) width += triplexAdvance(ch, scale);
    return width;
}

namespace {
void drawText(long long penX, long long top, std::string_view text);
}  // namespace

// Drawing comes first so the remembered digest covers the glyphs just painted.
void outTextXY(int x, int y, std::string_view text) {
    const long long left = absX(x), top = absY(y);
    drawText(left, top, text);
    const long long height = state().font == DefaultFont ? 8LL * bitmapScale() : textHeight(text);
    rememberText(left, top, left + textWidth(text) - 1, top + height - 1, text);
}

std::string shownTexts() {
    std::vector<const WrittenText*> shown;
    for (const WrittenText& t : writtenTexts)
        if (stillShown(t)) shown.push_back(&t);
    // Stable sorting keeps texts at the same position in the order they were written.
    std::stable_sort(shown.begin(), shown.end(), [](const WrittenText* a, const WrittenText* b) {
        return a->top != b->top ? a->top < b->top : a->left < b->left;
    });
    std::string lines;
    long long lineTop = -1, lineRight = -1;
    for (const WrittenText* t : shown) {
        // Texts closer than half a character (a hot letter in its own colour and the
        // rest of its word) read as one word.
        if (!lines.empty() && (t->top != lineTop || t->left > lineRight + 4)) lines += t->top == lineTop ? "  " : "\n";
        lineTop = t->top, lineRight = t->right;
        const std::size_t first = t->text.find_first_not_of(' '), last = t->text.find_last_not_of(' ');
        // rememberText keeps no all-space text, so first and last always find a character here.
        lines += t->text.substr(first, last - first + 1);
    }
    return lines;
}

namespace {
// Only set glyph bits are painted, in copy mode, leaving the background between them untouched;
// each bit becomes an s × s block.
void drawText(long long penX, long long top, std::string_view text) {
    const ClipRect clip = clipRect();
    const int colour = state().colour;
    if (state().font == DefaultFont) {
        const int s = bitmapScale();
        for (unsigned char ch : text) {
            const auto& rows = fonts::glyph8x8(ch);
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (rows[r] & (0x80 >> c))
                        for (int sy = 0; sy < s; ++sy)
                            for (int sx = 0; sx < s; ++sx)
                                plot(clip, penX + c * s + sx, top + r * s + sy, colour, CopyPut);
            penX += 8 * s;
        }
        return;
    }
    // Stroked text: solid lines in the current colour, whatever the line style.
    const double scale = triplexScale(state().textSize);
    const int savedMode = state().writeMode;
    // absoluteLine reads the write mode from the state, so copy mode is forced for the strokes and
    // the caller's mode restored afterwards.
    state().writeMode = CopyPut;
    for (unsigned char ch : text) {
        const fonts::StrokeGlyph& g = fonts::triplexGlyph(ch);
        bool penDown = false;
        long long lastX = 0, lastY = 0;
        for (int i = 0; i < g.pairCount; ++i) {
            const std::int8_t gx = g.coordinates[2 * i], gy = g.coordinates[2 * i + 1];
            if (gx == fonts::penUp) {
                penDown = false;
                continue;
            }
            // Shifting x by -left puts the glyph's left edge at the pen; adding 16 to y puts font
            // y = -16 on the top row, so capitals near -12 start 4 × scale below it.
            const long long px = penX + std::lround((gx - g.left) * scale);
            const long long py = top + std::lround((gy + 16) * scale);
            if (penDown) absoluteLine(lastX, lastY, px, py, 0xFFFF);
            else absoluteLine(px, py, px, py, 0xFFFF);
            lastX = px, lastY = py, penDown = true;
        }
        penX += triplexAdvance(ch, scale);
    }
    state().writeMode = savedMode;
}
}  // namespace

// Viewport-relative but not clipped to it; only positions off the screen read as 0.
int getPixel(int x, int y) {
    const long long ax = absX(x), ay = absY(y);
    if (ax < 0 || ax >= kWidth || ay < 0 || ay >= kHeight) return 0;
    return video().pixels[ay * kWidth + ax];
}

// Not clipped to the viewport; it leaves the remembered texts alone, but a dot in one's box
// changes its digest.
void writeDotAbsolute(int x, int y, int colour) {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
    video().pixels[y * kWidth + x] = static_cast<std::uint8_t>(colour & 15);
}

// The column is checked once; each row outside the screen is skipped on its own.
void writeDotsAbsolute(int x, const int* rows, std::size_t count, int colour) {
    if (x < 0 || x >= kWidth) return;
    auto& pixels = video().pixels;
    const auto value = static_cast<std::uint8_t>(colour & 15);
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i] >= 0 && rows[i] < kHeight) pixels[rows[i] * kWidth + x] = value;
}

}  // namespace graph
