/*
 * Tests the built-in fonts: the 8- and 16-row bitmap fonts, the triplex stroke font, and the
 * converter program that produces stroke-font source from Hershey files. The bitmap tests require
 * every character the program shows to have its own visible glyph, check where block and arrow
 * glyphs put their ink, and check that box-drawing arms reach the cell edges so neighbouring cells
 * join. Stroke glyphs are flat arrays of x,y pairs broken by a penUp marker; the tests check their
 * bounds, the letter proportions and which bytes are blank. The converter test runs the built tool
 * beside the test binary and compares wrapped and unwrapped inputs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Fonts.h"
#include "support/Harness.h"

namespace {

// Copies the glyph into a vector so that both heights compare and index alike. Each byte is one
// row, with bit 0x80 as the leftmost pixel. Any height other than 8 selects the 16-row font.
std::vector<std::uint8_t> rowsOf(int height, std::uint8_t character) {
    if (height == 8) {
        const auto& g = fonts::glyph8x8(character);
        return {g.begin(), g.end()};
    }
    const auto& g = fonts::glyph8x16(character);
    return {g.begin(), g.end()};
}

bool isEmpty(const std::vector<std::uint8_t>& rows) {
    for (auto r : rows)
        if (r) return false;
    return true;
}

// The characters the program's texts show: ASCII, the arrows, accented letters, Greek
// and signs, shades, box drawing and blocks.
std::vector<std::uint8_t> programCharacters() {
    // The explicit bytes are followed by printable ASCII 0x21–0x7E and the range 0xB0–0xDF. The
    // space is left out because it must be blank.
    std::vector<std::uint8_t> list = {0x18, 0x19, 0x1A, 0x1B, 0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x83, 0x88, 0x87,
                                      0xE0, 0xE1, 0xE3, 0xFD};
    for (int c = 0x21; c <= 0x7E; ++c) list.push_back(static_cast<std::uint8_t>(c));
    for (int c = 0xB0; c <= 0xDF; ++c) list.push_back(static_cast<std::uint8_t>(c));
    return list;
}

// The parameter is the font's row count, 8 or 16.
class FontBitmap : public testing::TestWithParam<int> {};

// Each character has a visible glyph of its own: a font's stand-in (a single line for a
// double one, ß for α) would show two characters alike.
TEST_P(FontBitmap, ProgramCharactersHaveDistinctVisibleGlyphs) {
    const int height = GetParam();
    const auto list = programCharacters();
    // Each glyph is compared with every earlier one, so any two characters sharing a bitmap fail,
    // whichever comes first.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto rows = rowsOf(height, list[i]);
        EXPECT_FALSE(isEmpty(rows)) << "byte " << std::hex << int(list[i]);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(rows, rowsOf(height, list[j])) << std::hex << int(list[j]) << " and " << int(list[i]);
    }
    // These three bytes must draw nothing.
    for (std::uint8_t blank : {0x00, 0x20, 0xFF}) EXPECT_TRUE(isEmpty(rowsOf(height, blank)));
}

// The upper half is rows below height/2, so rows 0–7 of 16 or 0–3 of 8. Left and right halves are
// the high and low four bits of every row.
TEST_P(FontBitmap, BlocksFillTheirPartOfTheCell) {
    const int height = GetParam();
    const auto full = rowsOf(height, 0xDB), upper = rowsOf(height, 0xDF), lower = rowsOf(height, 0xDC);
    const auto left = rowsOf(height, 0xDD), right = rowsOf(height, 0xDE);
    for (int y = 0; y < height; ++y) {
        const bool top = y < height / 2;
        EXPECT_EQ(full[y], 0xFF);
        EXPECT_EQ(upper[y], top ? 0xFF : 0x00) << "row " << y;
        EXPECT_EQ(lower[y], top ? 0x00 : 0xFF) << "row " << y;
        EXPECT_EQ(left[y], 0xF0);
        EXPECT_EQ(right[y], 0x0F);
    }
}

TEST_P(FontBitmap, ArrowsPointTheirWay) {
    // The head carries more pixels than the shaft: the ink's centre lies off the middle of
    // the glyph's extent towards the head.
    const int height = GetParam();
    // Returns 2·mean − (low + high), twice the distance from the extent's midpoint to the ink's
    // mean position along one axis. For ink at 0, 0, 0, 1, 2 the result is 1.2 − 2 = −0.8, leaning
    // toward 0.
    auto lean = [&](std::uint8_t c, bool vertical) {
        const auto rows = rowsOf(height, c);
        int low = 99, high = -1, sum = 0, count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 8; ++x)
                if (rows[y] & (0x80 >> x)) {
                    const int at = vertical ? y : x;
                    low = std::min(low, at), high = std::max(high, at), sum += at, ++count;
                }
        return 2.0 * sum / count - (low + high);  // negative: towards the top or the left
    };
    EXPECT_LT(lean(0x18, true), 0);   // ↑
    EXPECT_GT(lean(0x19, true), 0);   // ↓
    EXPECT_GT(lean(0x1A, false), 0);  // →
    EXPECT_LT(lean(0x1B, false), 0);  // ←
}

// Names the two instances Rows8 and Rows16.
INSTANTIATE_TEST_SUITE_P(Font, FontBitmap, testing::Values(8, 16), [](const auto& info) {
    return "Rows" + std::to_string(info.param);
});

// Box drawing: the number of strokes leaving each edge of the cell (0 none, 1 single,
// 2 double), so that boxes join with their neighbours.
struct Box {
    std::uint8_t character;
    int up, down, left, right;
};
// Each entry gives the stroke count at the up, down, left and right edge, in that order.
const Box boxes[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0},
    {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
    {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
    {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1},
    {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2},
    {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// Runs of set pixels along one edge of a glyph.
int strokesAtEdge(const std::vector<std::uint8_t>& rows, char edge) {
    // 'u' reads the top row and 'd' the bottom row. 'l' reads the leftmost bit of each row, and
    // any other letter reads the rightmost bit.
    const int height = static_cast<int>(rows.size());
    std::vector<bool> line;
    if (edge == 'u' || edge == 'd') {
        const std::uint8_t r = rows[edge == 'u' ? 0 : height - 1];
        for (int x = 0; x < 8; ++x) line.push_back(r & (0x80 >> x));
    } else {
        const int bit = edge == 'l' ? 0x80 : 0x01;
        for (int y = 0; y < height; ++y) line.push_back(rows[y] & bit);
    }
    int runs = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] && (i == 0 || !line[i - 1])) ++runs;
    return runs;
}

TEST(FontBoxDrawing, EveryArmReachesItsEdgeWithItsNumberOfStrokes) {
    for (int height : {8, 16})
        for (const Box& b : boxes) {
            const auto rows = rowsOf(height, b.character);
            SCOPED_TRACE(testing::Message() << "byte " << std::hex << int(b.character) << std::dec << ", " << height << " rows");
            EXPECT_EQ(strokesAtEdge(rows, 'u'), b.up);
            EXPECT_EQ(strokesAtEdge(rows, 'd'), b.down);
            EXPECT_EQ(strokesAtEdge(rows, 'l'), b.left);
            EXPECT_EQ(strokesAtEdge(rows, 'r'), b.right);
        }
}

TEST(FontBoxDrawing, LinesOfNeighbouringCellsMeet) {
    // ═ next to ╗, and ║ below it: the strokes continue across the cell borders.
    for (int height : {8, 16}) {
        const auto across = rowsOf(height, 0xCD), corner = rowsOf(height, 0xBB), down = rowsOf(height, 0xBA);
        // The right column of the first glyph must match the left column of the corner row by row.
        // The corner's last row must equal the first row of the glyph below it.
        for (int y = 0; y < height; ++y) EXPECT_EQ(bool(across[y] & 0x01), bool(corner[y] & 0x80)) << "row " << y;
        EXPECT_EQ(corner[height - 1], down[0]);
    }
}

// The pixels of a stroked glyph must lie within its bounds and the font's height.
void expectSoundGlyph(const fonts::StrokeGlyph& g) {
    // A pen-up marker sits in the x slot of a pair. Neither the first nor the last pair may be
    // one, so every stroke starts and ends on a real point.
    ASSERT_GT(g.pairCount, 1);
    ASSERT_NE(g.coordinates, nullptr);
    EXPECT_LT(g.left, 0);
    EXPECT_GT(g.right, 0);
    EXPECT_NE(g.coordinates[0], fonts::penUp);
    EXPECT_NE(g.coordinates[2 * (g.pairCount - 1)], fonts::penUp);
    for (int i = 0; i < g.pairCount; ++i) {
        const int x = g.coordinates[2 * i], y = g.coordinates[2 * i + 1];
        if (x == fonts::penUp) continue;
        // Points may stray two units beyond the left and right bounds. y must stay within ±16.
        EXPECT_GE(x, g.left - 2);
        EXPECT_LE(x, g.right + 2);
        EXPECT_GE(y, -16);
        EXPECT_LE(y, 16);
    }
}

TEST(FontTriplex, GlyphsOfAsciiAndAlphaHaveStrokesWithinTheirBounds) {
    for (int c = 0x21; c <= 0x7E; ++c) {
        SCOPED_TRACE(testing::Message() << "character " << char(c));
        expectSoundGlyph(fonts::triplexGlyph(static_cast<std::uint8_t>(c)));
    }
    expectSoundGlyph(fonts::triplexGlyph(0xE0));
}

// Smaller y lies higher, so top is the minimum. The capital must reach from −12 to 9 and be 20 to
// 32 units wide.
TEST(FontTriplex, CapitalMSpansCapHeightAndAWideCell) {
    const auto& m = fonts::triplexGlyph('M');
    EXPECT_GE(m.right - m.left, 20);
    EXPECT_LE(m.right - m.left, 32);
    int top = 0, bottom = 0;
    for (int i = 0; i < m.pairCount; ++i) {
        if (m.coordinates[2 * i] == fonts::penUp) continue;
        top = std::min<int>(top, m.coordinates[2 * i + 1]);
        bottom = std::max<int>(bottom, m.coordinates[2 * i + 1]);
    }
    EXPECT_EQ(top, -12);
    EXPECT_EQ(bottom, 9);
    // 'i' is much narrower than 'M'.
    const auto& i = fonts::triplexGlyph('i');
    EXPECT_LT(i.right - i.left, (m.right - m.left) / 2);
}

// The blank glyph has no pairs but a positive width. Every byte without a glyph takes that same
// width.
TEST(FontTriplex, AlphaIsItsOwnGlyphAndOtherCharactersAreBlank) {
    const auto& alpha = fonts::triplexGlyph(0xE0);
    const auto& a = fonts::triplexGlyph('a');
    EXPECT_FALSE(alpha.pairCount == a.pairCount &&
                 std::equal(alpha.coordinates, alpha.coordinates + 2 * alpha.pairCount, a.coordinates));
    const auto& blank = fonts::triplexGlyph(' ');
    EXPECT_EQ(blank.pairCount, 0);
    EXPECT_GT(blank.right - blank.left, 0);
    for (std::uint8_t c : {0x00, 0x01, 0x7F, 0x80, 0xB3, 0xE1, 0xFF}) {
        const auto& g = fonts::triplexGlyph(c);
        EXPECT_EQ(g.pairCount, 0) << "byte " << int(c);
        EXPECT_EQ(g.right - g.left, blank.right - blank.left);
    }
}

// The converter itself: Hershey records longer than a line continue on the next lines.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// If there is no newline, find gives npos and npos + 1 wraps to 0, so the whole text is returned.
std::string withoutFirstLine(const std::string& text) {
    return text.substr(text.find('\n') + 1);
}

TEST(FontConverter, ReadsHersheyRecordsWrappedAtSeventyTwoColumns) {
    // Finds the converter in the same directory as the running test binary through /proc/self/exe.
    const std::filesystem::path converter = std::filesystem::canonical("/proc/self/exe").parent_path() / "orvane_fontconv";
    ASSERT_TRUE(std::filesystem::exists(converter)) << converter;
    test::TempDir dir;
    // Depends on the Hershey font files being installed under /usr/share/hershey-fonts.
    const std::string roman = readFile("/usr/share/hershey-fonts/rowmant.jhf");
    ASSERT_FALSE(roman.empty());
    std::istringstream lines(roman);
    std::ofstream wrapped("wrapped.jhf");
    std::string line;
    int longLines = 0;
    while (std::getline(lines, line)) {
        if (line.size() > 72) ++longLines;
        // Cuts each line into 72-character pieces, so a line of 150 characters becomes lines of
        // 72, 72 and 6.
        for (std::size_t at = 0; at < line.size(); at += 72) wrapped << line.substr(at, 72) << "\n";
    }
    wrapped.close();
    // Makes sure the wrapped copy really splits records, so the comparison tests continuation.
    ASSERT_GT(longLines, 10);
    // Builds a shell command with the converter path quoted and the given redirect appended.
    // std::system's status is zero on success.
    auto convert = [&](const std::string& roman, const std::string& output, const std::string& redirect) {
        std::ostringstream command;
        command << "'" << converter.string() << "' triplex " << roman << " /usr/share/hershey-fonts/greekc.jhf "
                << output << " " << redirect;
        return std::system(command.str().c_str());
    };
    ASSERT_EQ(convert("/usr/share/hershey-fonts/rowmant.jhf", "whole.cpp", "> /dev/null"), 0);
    ASSERT_EQ(convert("wrapped.jhf", "wrapped.cpp", "> /dev/null"), 0);
    const std::string whole = readFile("whole.cpp");
    EXPECT_NE(whole.find("penUp"), std::string::npos);
    // The first line of each output is ignored, so the two runs must agree only from the second
    // line on.
    EXPECT_EQ(withoutFirstLine(readFile("wrapped.cpp")), withoutFirstLine(whole));

    // A record cut short is refused, and no source is left behind.
    std::ofstream("short.jhf") << roman.substr(0, roman.find('\n') + 1) << " 3214 34MXRFQGQIRQ RRFRTST\n";
    EXPECT_NE(convert("short.jhf", "short.cpp", "2> /dev/null"), 0);
    // A refused conversion must not leave a partial output file.
    EXPECT_FALSE(std::filesystem::exists("short.cpp"));
}

}  // namespace
