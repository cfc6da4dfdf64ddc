#include <gtest/gtest.h>

#include <climits>

#include "platform/Backend.h"
#include "platform/Fonts.h"
#include "platform/Graph.h"
#include "support/Harness.h"

namespace {
using namespace graph;

class Graph : public ::testing::Test {
protected:
    void SetUp() override { test::startMachine(); }
    void TearDown() override { test::stopMachine(); }
};

TEST_F(Graph, DrawsRelativeToTheViewportAndClipsToIt) {
    setViewPort(100, 100, 199, 149, true);
    setColor(Yellow);
    line(-50, 10, 500, 10);
    EXPECT_EQ(test::pixel(100, 110), Yellow);
    EXPECT_EQ(test::pixel(199, 110), Yellow);
    EXPECT_EQ(test::pixel(99, 110), 0);
    EXPECT_EQ(test::pixel(200, 110), 0);
    EXPECT_EQ(test::countPixels(0, 110, 639, 110, Yellow), 100);
    EXPECT_EQ(getPixel(0, 10), Yellow);  // read back relative to the viewport too
}

TEST_F(Graph, XorDrawingTwiceLeavesTheScreenAsItWas) {
    setFillStyle(SolidFill, Green);
    bar(20, 20, 300, 200);
    setColor(White);
    line(0, 0, 639, 479);
    const std::string before = test::pixelBlock(0, 0, 639, 479);
    setWriteMode(XorPut);
    setLineStyle(DottedLn, 0, NormWidth);
    for (int pass = 0; pass < 2; ++pass) {
        rectangle(50, 60, 250, 180);
        line(10, 300, 600, 10);
    }
    EXPECT_EQ(test::pixelBlock(0, 0, 639, 479), before);
    // Once in XOR mode the box shows, dotted, over the green bar.
    rectangle(50, 60, 250, 180);
    EXPECT_EQ(test::pixel(50, 60), Green ^ White);
    int shown = test::countPixels(50, 60, 250, 60, Green ^ White);
    EXPECT_GT(shown, 80);
    EXPECT_LT(shown, 130);  // dotted: about half the pixels
}

TEST_F(Graph, BarFillsWithoutOutlineAndPieSliceIsADisc) {
    setColor(White);
    setFillStyle(SolidFill, LightRed);
    bar(30, 40, 10, 20);  // corners in any order
    EXPECT_EQ(test::countPixels(10, 20, 30, 40, LightRed), 21 * 21);
    setFillStyle(SolidFill, Yellow);
    setColor(Yellow);
    pieSlice(320, 240, 0, 360, 2);
    EXPECT_EQ(test::pixel(320, 240), Yellow);
    EXPECT_EQ(test::pixel(322, 240), Yellow);
    EXPECT_EQ(test::pixel(320, 238), Yellow);
    EXPECT_EQ(test::pixel(323, 240), 0);
    EXPECT_EQ(test::pixel(322, 242), 0);  // round, not square
    const std::string disc = test::pixelBlock(318, 238, 322, 242);
    EXPECT_EQ(disc, std::string(disc.rbegin(), disc.rend()));  // symmetric about its centre
}

TEST_F(Graph, WriteDotIgnoresTheViewportAndDropsPixelsOffTheScreen) {
    setViewPort(300, 300, 310, 310, true);
    writeDotAbsolute(5, 5, LightGreen);
    writeDotAbsolute(-1, 5, White);
    writeDotAbsolute(640, 5, White);
    writeDotAbsolute(5, 480, White);
    EXPECT_EQ(test::pixel(5, 5), LightGreen);
    setViewPort(0, 0, 639, 479, true);
    EXPECT_EQ(test::countPixels(0, 0, 639, 479, White), 0);
}

TEST_F(Graph, FarAwayLineEndsAreCutNotWrapped) {
    setColor(White);
    line(-2000000000, 240, 2000000000, 240);
    EXPECT_EQ(test::countPixels(0, 240, 639, 240, White), 640);
    line(320, INT_MIN / 2, 320, INT_MAX / 2);
    EXPECT_EQ(test::countPixels(320, 0, 320, 479, White), 480);
    line(100000, 100000, 200000, 300000);  // entirely outside: nothing
    EXPECT_EQ(test::countPixels(0, 0, 639, 479, White), 640 + 479);
}

TEST_F(Graph, BitmapTextPaintsGlyphPixelsOnly) {
    setFillStyle(SolidFill, Blue);
    bar(0, 0, 100, 20);
    setColor(White);
    setTextStyle(DefaultFont, HorizDir, 1);
    EXPECT_EQ(textHeight("M"), 8);
    EXPECT_EQ(textWidth("Hello"), 40);
    outTextXY(10, 5, "A");
    const auto& glyph = fonts::glyph8x8('A');
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(test::pixel(10 + c, 5 + r), (glyph[r] & (0x80 >> c)) ? White : Blue);
    setTextStyle(DefaultFont, HorizDir, 0);  // size 0 draws like size 1
    EXPECT_EQ(textWidth("AB"), 16);
    setTextStyle(DefaultFont, HorizDir, 2);
    EXPECT_EQ(textWidth("AB"), 32);
    EXPECT_EQ(textHeight("M"), 16);
}

TEST_F(Graph, TriplexTextGrowsWithItsSize) {
    setColor(White);
    int widths[3];
    const int sizes[3] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        setTextStyle(TriplexFont, HorizDir, sizes[i]);
        widths[i] = textWidth("ORVANE  V");
    }
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[1], widths[2]);
    // Each title leaves room for the version drawn after it: 105 pixels on the
    // calculation screen (size 1), 165 on the About screen (size 4), 175 on the menu (size 0).
    EXPECT_LE(widths[0], 105);
    EXPECT_LE(widths[2], 165);
    EXPECT_GT(widths[2], 140);
    setTextStyle(TriplexFont, HorizDir, 0);
    EXPECT_LE(textWidth("ORVANE  V"), 175);
    EXPECT_GT(textWidth("ORVANE  V"), widths[2]);
    outTextXY(100, 100, "\xE0");  // alpha
    EXPECT_GT(test::countPixels(100, 100, 140, 140, White), 10);
}

TEST_F(Graph, SetGraphModeClearsAndResetsTheDrawingState) {
    setViewPort(10, 10, 20, 20, true);
    setColor(Red);
    setBkColor(Blue);
    setWriteMode(XorPut);
    setLineStyle(DottedLn, 0, NormWidth);
    bar(0, 0, 5, 5);
    restoreCrtMode();
    EXPECT_FALSE(platform::video().graphicsMode);
    setGraphMode(getGraphMode());
    EXPECT_TRUE(platform::video().graphicsMode);
    EXPECT_EQ(test::countPixels(0, 0, 639, 479, 0), 640 * 480);
    EXPECT_EQ(getColor(), White);
    EXPECT_EQ(getBkColor(), Black);
    ViewPort vp = getViewSettings();
    EXPECT_EQ(vp.x2, 639);
    line(0, 0, 9, 0);  // solid, copy mode
    EXPECT_EQ(test::countPixels(0, 0, 9, 0, White), 10);
    EXPECT_EQ(getMaxX(), 639);
    EXPECT_EQ(getMaxY(), 479);
}

TEST_F(Graph, BackgroundColourChangesOnlyWhatIndexZeroShows) {
    setColor(DarkGray);
    line(0, 0, 0, 0);
    setBkColor(DarkGray);
    EXPECT_EQ(test::pixel(5, 5), 0);  // memory keeps index 0
    std::vector<std::uint32_t> rgb;
    renderScreen(platform::video(), rgb);
    EXPECT_EQ(rgb[5 * 640 + 5], egaPalette[DarkGray]);
    EXPECT_EQ(rgb[0], egaPalette[DarkGray]);
    setBkColor(Black);
    renderScreen(platform::video(), rgb);
    EXPECT_EQ(rgb[5 * 640 + 5], 0u);
    EXPECT_EQ(rgb[0], egaPalette[DarkGray]);
}

}  // namespace

// What a screen reader is given of a graphics screen: the texts whose pixels are still
// as written, by line from the top and left to right within a line.
TEST_F(Graph, ShownTextsAreTheWrittenTextsStillOnTheScreen) {
    initGraph();
    setColor(White);
    setTextStyle(DefaultFont, HorizDir, 1);
    outTextXY(300, 40, "right");
    outTextXY(10, 40, "  left ");
    outTextXY(10, 20, "top");
    outTextXY(10, 60, "covered");
    outTextXY(10, 80, "A");  // a hot letter in its own colour and the rest of its word
    outTextXY(20, 80, "bout");
    setTextStyle(TriplexFont, HorizDir, 4);
    outTextXY(10, 100, "Title");
    setTextStyle(DefaultFont, HorizDir, 1);
    outTextXY(10, 200, "rewritten");
    setFillStyle(SolidFill, Blue);
    bar(0, 58, 200, 70);        // over "covered"
    bar(0, 198, 200, 210);      // the value's field cleared ...
    outTextXY(10, 200, "new");  // ... and written again
    EXPECT_EQ(shownTexts(), "top\nleft  right\nAbout\nTitle\nnew");
    clearDevice();
    EXPECT_EQ(shownTexts(), "");
    outTextXY(10, 10, "again");
    initGraph();
    EXPECT_EQ(shownTexts(), "");
}
