#include <gtest/gtest.h>

#include "platform/Backend.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "support/Harness.h"

namespace {

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        test::startMachine("");
        graph::restoreCrtMode();
    }
    void TearDown() override { test::stopMachine(); }
};

TEST_F(Console, WritesAtTheCursorInTheCurrentAttributeAndWraps) {
    crt::textColor(14);
    crt::textBackground(1);
    crt::gotoXY(78, 3);
    crt::write("abcd");
    EXPECT_EQ(test::textRow(3).substr(77), "abc");
    EXPECT_EQ(test::textRow(4).substr(0, 2), "d ");
    EXPECT_EQ(test::textAttribute(4, 1), 0x1E);
    EXPECT_EQ(crt::whereX(), 2);
    crt::write(42, 5);
    EXPECT_EQ(test::textRow(4).substr(0, 7), "d   42 ");
    crt::writeLn("!");
    EXPECT_EQ(crt::whereX(), 1);
    EXPECT_EQ(crt::whereY(), 5);
    crt::write("\x18 \x19");  // arrows are glyphs, not controls
    EXPECT_EQ(test::textRow(5).substr(0, 3), "\x18 \x19");
}

TEST_F(Console, ClearingUsesTheCurrentAttribute) {
    crt::textBackground(7);
    crt::textColor(0);
    crt::clrScr();
    EXPECT_EQ(test::textAttribute(25, 80), 0x70);
    crt::textBackground(1);
    crt::gotoXY(70, 2);
    crt::clrEol();
    EXPECT_EQ(test::textAttribute(2, 69), 0x70);
    EXPECT_EQ(test::textAttribute(2, 70), 0x10);
    EXPECT_EQ(test::textAttribute(2, 80), 0x10);
    EXPECT_EQ(crt::whereX(), 70);
}

TEST_F(Console, WritingPastTheLastRowScrolls) {
    crt::gotoXY(1, 25);
    crt::write("bottom");
    crt::writeLn();
    EXPECT_EQ(test::textRow(24).substr(0, 6), "bottom");
    EXPECT_EQ(crt::whereY(), 25);
}

TEST_F(Console, SoundBelow19HertzIsSilent) {
    crt::sound(18);
    crt::delay(100);
    crt::sound(440);
    crt::delay(250);
    crt::noSound();
    crt::sound(-5);
    crt::delay(10);
    crt::noSound();
    ASSERT_EQ(headless::tones().size(), 1u);
    EXPECT_EQ(headless::tones()[0].startMs, 100);
    EXPECT_EQ(headless::tones()[0].frequencyHz, 440);
    EXPECT_EQ(headless::tones()[0].durationMs, 250);
    EXPECT_EQ(headless::virtualTimeMs(), 360);
}

}  // namespace
