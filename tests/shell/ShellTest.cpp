/*
 * Runs the program headless through the harness and inspects what it leaves behind: the text
 * screen, pixels, cursor position and plot settings. It covers the farewell box after quitting in
 * each language, the keys the main menu accepts, the menu's drawing, and the box animation. All
 * checks use fixed screen coordinates, so moving the box or the menu layout changes these numbers.
 */
#include <gtest/gtest.h>

#include "state/Settings.h"
#include "platform/Backend.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "platform/TextBox.h"
#include "shell/Shell.h"
#include "support/Harness.h"

namespace {

TEST(Farewell, QuitEndsWithTheBoxAndExitCodeZero) {
    struct Case {
        std::vector<std::string> args;
        std::string keys;
        std::string thanks;
    } cases[] = {
        {{}, "q", "Thanks for using Orvane!"},
        {{}, "<Esc>", "Thanks for using Orvane!"},
        {{"p"}, "v", "Obrigado por usar Orvane!"},
        {{"p", "extra"}, "<Esc>", "Obrigado por usar Orvane!"},
        {{"P"}, "q", "Thanks for using Orvane!"},
        {{"pt"}, "q", "Thanks for using Orvane!"},
    };
    // Only an exact first argument "p" selects Portuguese; "P" and "pt" keep English, and extra
    // arguments are ignored. The quit letter follows the language ('v' in Portuguese, 'q'
    // otherwise), while Esc works in both.
    for (const Case& c : cases) {
        EXPECT_EQ(test::runProgram(c.keys, c.args), 0) << c.keys;
        EXPECT_FALSE(platform::video().graphicsMode);
        EXPECT_EQ(test::textRow(18).substr(30, 8), "Orvane V");
        EXPECT_EQ(test::textRow(18).substr(38, 4), "0.54");
        EXPECT_EQ(test::textRow(19).substr(30, c.thanks.size()), c.thanks);
        EXPECT_EQ(test::textRow(17)[28], '\xDA');
        EXPECT_EQ(test::textRow(20)[55], '\xD9');
        // Both languages share this right edge, so the box is wide enough for the longer text.
        EXPECT_EQ(test::textRow(19)[55], '\xB3');  // the longer Portuguese text ends inside
        EXPECT_EQ(test::textAttribute(19, 40), 0x1F);
        // The cursor ends at column 1 of row 21, just below the box's bottom edge on row 20.
        EXPECT_EQ(crt::whereY(), 21);
        EXPECT_EQ(crt::whereX(), 1);
    }
}

TEST(MainMenu, AcceptsOnlyItsLanguagesLowerCaseKeys) {
    // Keys that mean nothing are dropped; a spent script at the menu ends with 66.
    EXPECT_EQ(test::runProgram("AQSvcx"), headless::exitNoInput);
    EXPECT_TRUE(platform::video().graphicsMode);
    // In Portuguese neither 'q' nor 'a' is a menu key.
    EXPECT_EQ(test::runProgram("qa", {"p"}), headless::exitNoInput);
    // 'Q' is dropped and then 'q' quits.
    EXPECT_EQ(test::runProgram("Qq"), 0);
}

TEST(MainMenu, DrawsBandTitleAndEntries) {
    // An empty script leaves the menu fully drawn at the moment input runs out.
    ASSERT_EQ(test::runProgram(""), headless::exitNoInput);
    EXPECT_EQ(graph::getBkColor(), 8);
    EXPECT_EQ(test::pixel(639, 40), 7);                 // grey band to the right edge
    EXPECT_EQ(test::pixel(5, 41), 0);
    EXPECT_EQ(test::pixel(0, 479), 7);                  // frame
    EXPECT_GT(test::countPixels(185, 0, 359, 40, 15), 100);  // stroked title
    EXPECT_GT(test::countPixels(50, 100, 57, 107, 15), 5);   // hot letter A
    EXPECT_GT(test::countPixels(60, 100, 200, 107, 13), 20); // "bout the program"
    EXPECT_GT(test::countPixels(10, 429, 600, 467, 15), 50); // credits
    // Drawing the menu also sets the plot area in the settings.
    EXPECT_EQ(settings.plotLeft, 210);
    EXPECT_EQ(settings.plotRight, 599);
    EXPECT_EQ(settings.plotTop, 47);
    EXPECT_EQ(settings.plotBottom, 429);
}

TEST(ExplodeBox, GrowsThroughTheStepsAndEndsAsTheFinalBox) {
    test::startMachine();
    graph::restoreCrtMode();
    // The frame lies one cell outside the given area: top 2 and height 23 put the edges on rows 1
    // and 25, and left 2 and width 78 put them at indices 0 and 79.
    explodeBox(2, 2, 23, 78, 0x7F);
    EXPECT_EQ(test::textRow(1)[0], '\xDA');
    EXPECT_EQ(test::textRow(1)[79], '\xBF');
    EXPECT_EQ(test::textRow(25)[0], '\xC0');
    EXPECT_EQ(test::textRow(25)[79], '\xD9');
    EXPECT_EQ(test::textRow(13), "\xB3" + std::string(78, ' ') + "\xB3");
    // Virtual time advances 10 ms per step, without real waiting.
    EXPECT_EQ(headless::virtualTimeMs(), 50);  // five steps, 10 ms apart

    graph::restoreCrtMode();
    drawBox(11, 33, 4, 14, 0x7F, ' ');  // the first animation step of the same box
    // The same rule at a smaller size: top 11 and height 4 put the edges on rows 10 and 15, and
    // left 33 and width 14 span indices 31 to 46.
    EXPECT_EQ(test::textRow(10).substr(31, 16), "\xDA" + std::string(14, '\xC4') + "\xBF");
    EXPECT_EQ(test::textRow(15).substr(31, 16), "\xC0" + std::string(14, '\xC4') + "\xD9");
    test::stopMachine();
}

TEST(ExplodeBox, BoxesWithoutHeightOrWidthDrawOnlyWhatTheyHave) {
    test::startMachine();
    graph::restoreCrtMode();
    // With zero height not even the edges are drawn.
    drawBox(18, 40, 0, 4, 0x1F, ' ');  // no height: nothing
    for (int r = 16; r <= 20; ++r) EXPECT_EQ(test::textRow(r), std::string(80, ' '));
    drawBox(5, 10, 2, 0, 0x1F, ' ');  // no width: two side edges in adjacent columns
    // With zero width the two side edges sit at indices 8 and 9, and row 4 stays blank, so no top
    // edge is drawn.
    EXPECT_EQ(test::textRow(5).substr(8, 3), "\xB3\xB3 ");
    EXPECT_EQ(test::textRow(4).substr(8, 2), "  ");
    test::stopMachine();
}

}  // namespace
