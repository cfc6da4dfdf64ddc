// The calculation screen as the user sees it: the settings panel after start-up in both
// languages, the panel after each change of calculation mode, and the option stars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/Panels.h"
#include "calc/ScreenChecks.h"
#include "state/Settings.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "runtime/Cp437.h"
#include "support/Harness.h"

namespace {

using calctest::showsText;
using calctest::starAt;

// One string placed where outTextXY puts it, at the pixel (x, y), in a palette colour index; each
// case below lists a whole panel as a set of these.
struct Text {
    int x, y;
    std::string_view text;
    int colour;
};

// The panel inside its frame, drawn from the list of texts on an empty screen, compared
// with what the run left there.
::testing::AssertionResult panelShows(const std::vector<Text>& texts) {
    VideoMemory& video = platform::video();
    // The run's screen is copied first because the expected image is drawn into the same video
    // memory; the copy is put back before comparing, so later checks in the same test still see
    // what the run left.
    const calctest::Pixels shown = video.pixels;
    video.pixels.fill(0);
    // The full screen as viewport, with clipping, so each text lands at its absolute coordinates
    // whatever viewport the run left behind.
    graph::setViewPort(0, 0, 639, 479, true);
    graph::setColor(graph::Yellow);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 1);
    // The title starts inside the compared columns, so it has to be part of the expected image as
    // well.
    graph::outTextXY(10, 5, "ORVANE  V");
    graph::outTextXY(115, 5, "0.54");
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    for (const Text& t : texts) {
        graph::setColor(t.colour);
        graph::outTextXY(t.x, t.y, t.text);
    }
    const calctest::Pixels expected = video.pixels;
    video.pixels = shown;
    int differ = 0;
    std::string first;
    // Only the inside of the panel frame is compared, columns 1 to 158 and rows 1 to 466; the
    // frame lines at column 0, column 159 and row 467 are checked separately.
    for (int y = 1; y <= 466; ++y)
        for (int x = 1; x <= 158; ++x) {
            // Row-major index with 640 pixels a row, e.g. (10, 70) gives 70 * 640 + 10 = 44810.
            const int i = y * 640 + x;
            // Every differing pixel is counted, but only the first one is described, because the
            // post-increment tests the count before it grows.
            if (shown[i] != expected[i] && differ++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(shown[i]) +
                        ", expected " + std::to_string(expected[i]);
        }
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " panel pixels differ, first " << first;
}

// Palette indices as the panel uses them: white for hot letters and values, light magenta for the
// rest of each label, yellow for option stars.
constexpr int white = 15, magenta = 13, yellow = 14;

// The key s is Start on the English menu; the script then runs out, so the run ends with
// exitNoInput.
TEST(CalculationPanel, StartUpInEnglish) {
    EXPECT_EQ(calctest::run("s"), headless::exitNoInput);
    // Each label's rest keeps a blank where its hot letter stands, and that letter is drawn on its
    // own in white, e.g. "L apunov" at x 20 with "Y" at x 27; the one star, at row 260, marks the
    // bifurcation mode.
    EXPECT_TRUE(panelShows({
        // Hot letters, then the rest of each label, then the values and the one star.
        {10, 70, "M", white}, {10, 90, "x", white}, {20, 260, "B", white}, {27, 240, "Y", white},
        {28, 320, "O", white}, {20, 440, "Z", white}, {20, 220, "H", white}, {20, 280, "T", white},
        {20, 300, "F", white}, {20, 340, "L", white}, {36, 360, "E", white}, {20, 380, "S", white},
        {20, 400, "P", white}, {20, 420, "D", white},
        {20, 70, "ap: ", magenta}, {20, 90, "(0): ", magenta}, {30, 220, "elp", magenta},
        {20, 240, "L apunov", magenta}, {28, 260, "ifurcation", magenta}, {27, 280, "ime evolution", magenta},
        {30, 300, "irst return", magenta}, {20, 320, "S und", magenta}, {28, 340, "ine dots", magenta},
        {20, 360, "St p by step", magenta}, {28, 380, "ave", magenta}, {29, 400, "rint", magenta},
        {30, 420, "efaults", magenta}, {30, 440, "oom", magenta},
        {55, 90, "0.950", white}, {50, 70, "Logistic", white}, {10, 260, "*", yellow},
    }));
    // The frames, the map's formula in the plot area and the status line in the strip.
    EXPECT_EQ(test::countPixels(0, 0, 159, 0, white), 160);
    // The top edge of the plot area is counted from x 162, so 478 pixels span 162 to 639; column
    // 159, the panel's right edge, runs 468 pixels from row 0 down to the strip line at row 467.
    EXPECT_EQ(test::countPixels(162, 0, 639, 0, white), 478);
    EXPECT_EQ(test::countPixels(159, 0, 159, 467, white), 468);
    EXPECT_TRUE(showsText(300, 10, "x(t+1) = α x(t) ( 1 - x(t) )"_cp, white));
    EXPECT_TRUE(showsText(159, 469, "Enter: start    P: pause    Q/Esc: quit         F1: Help", white));
    // Left of the status text, the strip's background is dark grey.
    EXPECT_EQ(test::pixel(5, 472), graph::DarkGray);
    // The strip's top line runs the full width of 640 pixels.
    EXPECT_EQ(test::countPixels(0, 467, 639, 467, white), 640);
}

// The argument "p" selects Portuguese and c starts; the hot letters move into the Portuguese
// words, so many of them stand at other x positions than in English.
TEST(CalculationPanel, StartUpInPortuguese) {
    EXPECT_EQ(calctest::run("c", {"p"}), headless::exitNoInput);
    EXPECT_TRUE(panelShows({
        {10, 70, "M", white}, {10, 90, "x", white}, {20, 260, "B", white}, {27, 240, "Y", white},
        {28, 320, "O", white}, {20, 440, "Z", white}, {36, 220, "U", white}, {92, 280, "T", white},
        {28, 300, "R", white}, {20, 340, "L", white}, {29, 360, "A", white}, {101, 380, "S", white},
        {36, 400, "P", white}, {20, 420, "D", white},
        {20, 70, "apa:", magenta}, {20, 90, "(0): ", magenta}, {20, 220, "Aj da", magenta},
        {20, 240, "L apunov", magenta}, {28, 260, "ifurcaçao"_cp, magenta}, {20, 280, "Evoluçao  emporal"_cp, magenta},
        {20, 300, "P imeiro Retorno", magenta}, {20, 320, "S m", magenta}, {28, 340, "igar pontos", magenta},
        {20, 360, "P sso a Passo", magenta}, {20, 380, "Grava Dado", magenta}, {20, 400, "Im rime", magenta},
        {30, 420, "efaults", magenta}, {30, 440, "oom", magenta},
        {55, 90, "0.950", white}, {50, 70, "Logístico"_cp, white}, {10, 260, "*", yellow},
    }));
    EXPECT_TRUE(showsText(159, 469, "Enter: começa   P: pausa    Q/Esc: sai          F1: Ajuda"_cp, white));
}

// The parameter rows of the first-return mode, for each language and number of parameters.
TEST(CalculationPanel, ParameterRowsOfFirstReturn) {
    struct Case {
        std::vector<std::string> args;
        std::string keys;
        std::vector<Text> texts;
    };
    // Keys after the start key: f or r chooses first return and m6 a map with two parameters; note
    // the leading blank in the iteration count " 1" at x 115.
    const Case cases[] = {
        {{}, "sf",
         {{18, 110, "a", white}, {10, 110, "P rameter(α):"_cp, magenta}, {115, 110, "3.800", white},
          {10, 150, "I", white}, {18, 150, "terations:", magenta}, {115, 150, " 1", white}}},
        {{}, "sm6f",
         {{18, 110, "a", white}, {26, 130, "r", white}, {10, 130, "Pa ameter(ß):"_cp, magenta},
          {115, 130, "2.000", white}, {115, 110, "0.150", white}}},
        {{"p"}, "cf",
         {{50, 110, "e", white}, {10, 110, "Parâm tro(α):"_cp, magenta}, {18, 150, "teraçoes :"_cp, magenta}}},
        {{"p"}, "cm6f",
         {{10, 110, "1", white}, {18, 110, ". α:"_cp, magenta}, {10, 130, "2", white}, {18, 130, ". ß:"_cp, magenta},
          {115, 130, "2.000", white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        calctest::run(c.keys, c.args);
        for (const Text& t : c.texts) EXPECT_TRUE(showsText(t.x, t.y, t.text, t.colour));
        // In the first-return mode, both the First return star at row 300 and the Line dots star
        // at row 340 are lit.
        EXPECT_EQ(starAt(300), "lit");
        EXPECT_EQ(starAt(340), "lit");
    }
}

// A mode switch redraws only some rows; what it leaves must be what a full redraw of the
// same settings shows (for y the Line dots star is the documented exception, below).
TEST(CalculationPanel, ModeSwitchLeavesTheFullPanelOfTheNewMode) {
    // Each key string ends in the given mode; the panel left by the partial redraw is captured,
    // then a full drawCalculationScreen must give the same pixels, so no row may keep anything
    // from the previous mode.
    struct Case {
        std::vector<std::string> args;
        std::string keys;
        char mode;
    };
    const Case cases[] = {
        {{}, "st", 't'},          {{}, "sf", 'f'},          {{}, "stb", 'b'},         {{}, "sfb", 'b'},
        {{}, "sft", 't'},         {{}, "stf", 'f'},         {{}, "sm6t", 't'},        {{}, "sm6f", 'f'},
        {{}, "sm6fb", 'b'},       {{}, "sm6tb", 'b'},       {{}, "sm6ft", 't'},       {{}, "sfytb", 'b'},
        {{}, "s<Down>", 't'},     {{}, "s<Down><Down>", 'f'}, {{}, "s<Ctrl-Right>", 't'},
        {{"p"}, "ct", 't'},       {{"p"}, "cr", 'f'},       {{"p"}, "crb", 'b'},      {{"p"}, "cm6r", 'f'},
        {{"p"}, "cm6rt", 't'},    {{"p"}, "cm6rb", 'b'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        calctest::run(c.keys, c.args);
        EXPECT_EQ(settings.plotMode, c.mode);
        const std::string switched = test::pixelBlock(1, 1, 158, 466);
        drawCalculationScreen();
        EXPECT_EQ(switched, test::pixelBlock(1, 1, 158, 466));
    }
}

// Each key string ends in the Lyapunov mode: <Up> from bifurcation goes straight to it, and three
// <Down> presses pass t and f to reach y.
TEST(CalculationPanel, LyapunovHidesTheParameterRowsAndLightsLineDots) {
    for (const char* keys : {"sy", "sty", "sfy", "sm6fy", "s<Up>", "s<Down><Down><Down>"}) {
        SCOPED_TRACE(keys);
        calctest::run(keys);
        EXPECT_EQ(settings.plotMode, 'y');
        // The parameter rows, 110 to 157, carry no ink at all in this mode.
        EXPECT_EQ(calctest::inkIn(10, 110, 158, 157), 0);
        EXPECT_EQ(starAt(240), "lit");
        EXPECT_EQ(starAt(340), "lit");
        for (int y : {260, 280, 300, 320, 360}) EXPECT_EQ(starAt(y), "off") << y;
    }
}

// Each run starts from the start-up settings with one more arrow press; Down cycles b, t, f, y, b
// and Up the reverse, e.g. two Ups give y and then f.
TEST(CalculationPanel, ArrowsCycleTheModes) {
    const std::string down[] = {"t", "f", "y", "b"}, up[] = {"y", "f", "t", "b"};
    std::string downKeys = "s", upKeys = "s";
    for (int i = 0; i < 4; ++i) {
        downKeys += "<Down>";
        upKeys += "<Up>";
        calctest::run(downKeys);
        EXPECT_EQ(std::string(1, settings.plotMode), down[i]) << downKeys;
        calctest::run(upKeys);
        EXPECT_EQ(std::string(1, settings.plotMode), up[i]) << upKeys;
    }
}

// Stars after toggles and mode switches: the star follows the option where the mode shows
// it, and Line dots is always lit in the first-return mode.
TEST(CalculationPanel, OptionStars) {
    // Keys after s on the calculation screen, the row of the star to check, and whether it is lit
    // or off.
    struct Case {
        std::string keys;
        int y;
        std::string star;
    };
    // Save starts lit and s turns it off; tl turns Line dots off, first return lights it again,
    // and back in time evolution it shows off once more; tob shows the Sound star off in
    // bifurcation, as that mode does not show it.
    const Case cases[] = {
        {"ss", 380, "off"},  {"s", 380, "lit"},     {"to", 320, "lit"},   {"too", 320, "off"},
        {"tl", 340, "off"},  {"tlf", 340, "lit"},   {"tlff", 340, "lit"}, {"tlft", 340, "off"},
        {"te", 360, "lit"},  {"tee", 360, "off"},   {"tob", 320, "off"},  {"teb", 360, "off"},
        {"tof", 320, "lit"}, {"tot", 320, "lit"},   {"fe", 360, "lit"},
    };
    for (const Case& c : cases) {
        calctest::run("s" + c.keys);
        EXPECT_EQ(starAt(c.y), c.star) << c.keys;
    }
}

}  // namespace
