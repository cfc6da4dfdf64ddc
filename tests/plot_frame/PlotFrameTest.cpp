#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "state/Settings.h"
#include "platform/Graph.h"
#include "plot/PlotFrame.h"
#include "support/Harness.h"

namespace {

void setWindow(double xMin, double xMax, long double yMin, long double yMax) {
    settings.worldXMin = xMin;
    settings.worldXMax = xMax;
    settings.worldYMin = yMin;
    settings.worldYMax = yMax;
}

// The plot frame of the 640x480 screen, without a machine.
class WorldToScreen : public ::testing::Test {
protected:
    void SetUp() override {
        settings = Settings{};
        settings.plotLeft = 210;
        settings.plotRight = 599;
        settings.plotTop = 47;
        settings.plotBottom = 429;
    }
    std::pair<int, int> at(double wx, double wy) {
        worldToScreen(wx, wy);
        return {settings.screenX, settings.screenY};
    }
};

TEST_F(WorldToScreen, CornersAndCentre) {
    struct Case {
        double xMin, xMax;
        long double yMin, yMax;
        double wx, wy;
        int sx, sy;
    };
    const std::vector<Case> cases = {
        {0, 1, 0, 1, 0, 1, 210, 47},        {0, 1, 0, 1, 1, 0, 599, 429},
        {0, 1, 0, 1, 0.5, 0.5, 404, 238},   {3, 4, 0, 1, 3, 1, 210, 47},
        {3, 4, 0, 1, 4, 0, 599, 429},       {3, 4, 0, 1, 3.5, 0.5, 404, 238},
        {3, 4, -1, 1, 3.5, 0, 404, 238},    {-2, -1, -2, -1, -1, -2, 599, 429},
        {0, 1, 0, 1, 0.001, 0.999, 210, 47},  // less than a pixel inside: on the edge
        {0, 1, 0, 1, -0.001, 1.001, 210, 47}, // less than a pixel outside: truncated onto it
        {0, 1, 0, 1, -0.01, 1.01, 207, 44},   // several pixels outside
    };
    for (const Case& c : cases) {
        setWindow(c.xMin, c.xMax, c.yMin, c.yMax);
        EXPECT_EQ(at(c.wx, c.wy), std::make_pair(c.sx, c.sy)) << c.wx << ", " << c.wy;
    }
}

// Far-away points stay far away in the right direction: never wrapped into the screen
// as a 16-bit value would be, never an out-of-range conversion.
TEST_F(WorldToScreen, FarPointsStayOutsideTheScreen) {
    setWindow(0, 1, 0, 1);
    for (double far : {85.0, 170.2, 1e6, 1e300, std::numeric_limits<double>::infinity()}) {
        auto [sx, sy] = at(far, -far);
        EXPECT_GT(sx, 639) << far;
        EXPECT_GT(sy, 479) << far;
        std::tie(sx, sy) = at(-far, far);
        EXPECT_LT(sx, 0) << far;
        EXPECT_LT(sy, 0) << far;
    }
    // A point whose pixel, 210 + 65925, would land on 599 if only its low 16 bits were kept.
    auto [sx, sy] = at(1.0 + 65536.0 / 389.0, 0.5);
    EXPECT_GT(sx, 639);
    EXPECT_EQ(sy, 238);
}

// A NaN coordinate counts as minus infinity in world terms: left of and below the window.
TEST_F(WorldToScreen, NaNLandsOutsideLeftAndBelow) {
    setWindow(0, 1, 0, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto [sx, sy] = at(nan, nan);
    EXPECT_LT(sx, 0);
    EXPECT_GT(sy, 479);
}

// A window of zero width or height maps every point onto its starting edge.
TEST_F(WorldToScreen, DegenerateWindowMapsOntoTheStartingEdge) {
    setWindow(2, 2, 0.5L, 0.5L);
    for (double w : {2.0, 0.0, 5.0, -1e300}) {
        EXPECT_EQ(at(w, w), std::make_pair(210, 47)) << w;
    }
    setWindow(0, 1, 0.5L, 0.5L);
    EXPECT_EQ(at(0.5, 7.0), std::make_pair(404, 47));
}

class PlotFrame : public ::testing::Test {
protected:
    void SetUp() override { test::startMachine(); }
    void TearDown() override { test::stopMachine(); }
};

// What drawAxes should show: the two axis lines in light grey and the twelve labels
// in white at their positions, drawn independently on a cleared screen.
std::string expectedScreen(int row, int xLabelTop, int yLabelLeft, const std::vector<std::string>& xLabels,
                           const std::vector<std::string>& yLabels) {
    graph::clearDevice();
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::setColor(graph::LightGray);
    graph::line(210, 47, 210, 429);
    graph::line(210, row, 599, row);
    graph::setColor(graph::White);
    for (int i = 0; i <= 5; ++i) {
        graph::outTextXY(190 + 77 * i, xLabelTop, xLabels[i]);
        graph::outTextXY(yLabelLeft, 424 - 76 * i, yLabels[i]);
    }
    return test::pixelBlock(0, 0, 639, 479);
}

TEST_F(PlotFrame, AxesRowsLabelsAndPositions) {
    struct Case {
        double xMin, xMax;
        long double yMin, yMax;
        int row, xLabelTop, yLabelLeft;
        std::vector<std::string> xLabels, yLabels;
    };
    const std::vector<Case> cases = {
        {3, 4, 0, 1, 429, 432, 170,
         {" 3.0", " 3.2", " 3.4", " 3.6", " 3.8", " 4.0"}, {" 0.0", " 0.2", " 0.4", " 0.6", " 0.8", " 1.0"}},
        {3, 4, -1, 1, 238, 241, 163,
         {" 3.0", " 3.2", " 3.4", " 3.6", " 3.8", " 4.0"}, {"-1.0", "-0.6", "-0.2", " 0.2", " 0.6", " 1.0"}},
        {0, 0.5, -2, -1, 47, 36, 163,
         {"0.000", "0.100", "0.200", "0.300", "0.400", "0.500"}, {"-2.0", "-1.8", "-1.6", "-1.4", "-1.2", "-1.0"}},
        {0, 50, 0, 1.01L, 429, 432, 170,
         {"   0", "  10", "  20", "  30", "  40", "  50"}, {" 0.0", " 0.2", " 0.4", " 0.6", " 0.8", " 1.0"}},
        {-10, 10, -1.4L, 1.4L, 238, 241, 163,
         {" -10", "  -6", "  -2", "   2", "   6", "  10"}, {"-1.4", "-0.8", "-0.3", " 0.3", " 0.8", " 1.4"}},
        {0, 1.1, 0.25L, 0.5L, 429, 432, 170,
         {" 0.0", " 0.2", " 0.4", " 0.7", " 0.9", " 1.1"},
         {"0.250", "0.300", "0.350", "0.400", "0.450", "0.500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.xMin) + ".." + std::to_string(c.xMax) + " x " +
                     std::to_string(static_cast<double>(c.yMin)) + ".." + std::to_string(static_cast<double>(c.yMax)));
        graph::clearDevice();
        setWindow(c.xMin, c.xMax, c.yMin, c.yMax);
        drawAxes();
        EXPECT_EQ(settings.screenY, c.row);
        EXPECT_EQ(test::pixel(400, c.row), graph::LightGray);
        EXPECT_EQ(test::pixel(400, c.row - 1), graph::Black);
        EXPECT_EQ(test::pixel(210, 100), graph::LightGray);
        const std::string actual = test::pixelBlock(0, 0, 639, 479);
        const bool same = actual == expectedScreen(c.row, c.xLabelTop, c.yLabelLeft, c.xLabels, c.yLabels);
        EXPECT_TRUE(same);
    }
}

TEST_F(PlotFrame, AxesRestoreColoursAndLeaveTheDefaultFont) {
    setWindow(3, 4, 0, 1);
    graph::setColor(graph::Cyan);
    graph::setBkColor(graph::Blue);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 2);
    graph::setLineStyle(graph::DottedLn, 0, graph::NormWidth);
    drawAxes();
    EXPECT_EQ(graph::getColor(), graph::Cyan);
    EXPECT_EQ(graph::getBkColor(), graph::Blue);
    EXPECT_EQ(graph::textHeight("0"), 8);
    EXPECT_EQ(graph::textWidth("0000"), 32);
    // The axes themselves are solid lines.
    EXPECT_EQ(test::countPixels(210, 47, 210, 429, graph::LightGray), 429 - 47 + 1);
}

// A window of zero height draws its axis on the top edge (where worldToScreen puts
// every point) without dividing by zero; one of zero width draws six equal labels.
TEST_F(PlotFrame, DegenerateWindowsDrawWithoutFault) {
    setWindow(2, 2, 0, 0);
    drawAxes();
    EXPECT_EQ(settings.screenY, 47);
    EXPECT_EQ(test::pixel(400, 47), graph::LightGray);

    graph::clearDevice();
    setWindow(2, 2, 0.5L, 0.5L);
    drawAxes();
    EXPECT_EQ(settings.screenY, 429);
    const std::string actual = test::pixelBlock(0, 0, 639, 479);
    EXPECT_TRUE(actual == expectedScreen(429, 432, 170, std::vector<std::string>(6, "2.000"),
                                         std::vector<std::string>(6, "0.500")));
}

TEST_F(PlotFrame, PlotPointIgnoresViewportAndColour) {
    setWindow(0, 1, 0, 1);
    graph::setViewPort(0, 0, 100, 100, true);
    graph::setColor(graph::Green);
    plotPoint(0.5, 0.5, graph::Yellow);
    EXPECT_EQ(test::pixel(404, 238), graph::Yellow);
    EXPECT_EQ(test::countPixels(0, 0, 639, 479, graph::Yellow), 1);
    EXPECT_EQ(graph::getColor(), graph::Green);
    plotPoint(1, 0, graph::LightRed);
    EXPECT_EQ(test::pixel(599, 429), graph::LightRed);
    // Far outside: nothing appears anywhere, nothing fails.
    plotPoint(1e300, -1e300, graph::LightRed);
    plotPoint(1.0 + 65536.0 / 389.0, 0.5, graph::LightRed);
    EXPECT_EQ(test::countPixels(0, 0, 639, 479, graph::LightRed), 1);
}

TEST_F(PlotFrame, BeepSoundsTheMagnitudeOfTheFrequency) {
    beep(1000, 100);
    beep(-440, 250);
    const std::vector<headless::Tone>& tones = headless::tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequencyHz, 1000);
    EXPECT_EQ(tones[0].durationMs, 100);
    EXPECT_EQ(tones[1].frequencyHz, 440);
    EXPECT_EQ(tones[1].durationMs, 250);
    EXPECT_EQ(tones[1].startMs, tones[0].startMs + 100);
}

}  // namespace
