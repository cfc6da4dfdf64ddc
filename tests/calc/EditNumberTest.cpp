// The numeric field editor: what each key string returns and what it leaves on screen.
#include <gtest/gtest.h>

#include <string>

#include "calc/ScreenChecks.h"
#include "calc/Screens.h"
#include "platform/Graph.h"
#include "support/Harness.h"

namespace {

struct Case {
    std::string keys;
    long double value;
    bool isNumber;
    std::string shown;  // the text left at the field's place
};

TEST(EditNumber, KeyStrings) {
    const Case cases[] = {
        {".5<Enter>", 0.5L, true, "0.5"},
        {"-.5<Enter>", -0.5L, true, "-.5"},
        {"5.<Enter>", 5, true, "5."},
        {"007<Enter>", 7, true, "007"},
        {"1.2.3<Enter>", 1.23L, true, "1.23"},
        {"1.<Bksp>.5<Enter>", 15, true, "15"},      // an erased point cannot come back
        {".<Bksp><Bksp>7<Enter>", 7, true, "7"},     // "0." goes one character at a time
        {"1-2<Enter>", 0, false, "1-2"},
        {"--1<Enter>", 0, false, "--1"},
        {"-<Enter>", 0, false, "-"},
        {"<Enter>", 0, false, ""},
        {"1a+ E2<Enter>", 12, true, "12"},           // letters, '+', blanks and E are ignored
        {"<Bksp><Bksp>3<Enter>", 3, true, "3"},     // Backspace with nothing typed does nothing
        {"12<Bksp><Bksp><Bksp>4<Enter>", 4, true, "4"},
        {"<F1>5<Enter>", 5, true, "5"},             // extended keys: both bytes ignored ...
        {"<Alt-B>7<Enter>", 7, true, "07"},         // ... unless the scan code is an accepted character
        {"-0<Enter>", 0, true, "-0"},
        {"3,8<Enter>", 3.8L, true, "3.8"},          // a decimal comma types the point
        {",5<Enter>", 0.5L, true, "0.5"},
        {"1,2.3,4<Enter>", 1.234L, true, "1.234"},  // one point, whichever key typed it
        {"<Alt-Z>1<Enter>", 0.1L, true, "0.1"},     // scan code 2Ch is a comma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        test::startMachine(c.keys);
        graph::setColor(graph::Yellow);
        bool isNumber = !c.isNumber;
        EXPECT_EQ(editNumber(40, 100, isNumber), c.value);
        EXPECT_EQ(isNumber, c.isNumber);
        EXPECT_EQ(graph::getColor(), graph::White);
        const auto ink = calctest::glyphPixels(40, 100, c.shown);
        EXPECT_EQ(calctest::inkIn(0, 90, 639, 110), static_cast<int>(ink.size()));
        if (!c.shown.empty()) {
            EXPECT_TRUE(calctest::showsText(40, 100, c.shown, graph::White));
        }
        test::stopMachine();
    }
}

// Keys whose character would not fit are ignored: nothing is drawn past the right edge,
// and the value is that of the characters shown.
TEST(EditNumber, StopsAtTheRightEdgeOfTheScreen) {
    test::startMachine("12345678<Bksp>9<Enter>");
    EXPECT_EQ(editNumber(600, 100), 12349);
    EXPECT_TRUE(calctest::showsText(600, 100, "12349", graph::White));
    test::stopMachine();

    std::string keys(300, '9');
    test::startMachine(keys + "<Enter>");
    const long double value = editNumber(0, 100);
    EXPECT_EQ(value, std::stold(std::string(80, '9')));
    EXPECT_TRUE(calctest::showsText(0, 100, std::string(80, '9'), graph::White));
    test::stopMachine();
}

}  // namespace
