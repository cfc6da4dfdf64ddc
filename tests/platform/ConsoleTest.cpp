#include <gtest/gtest.h>

#include <string>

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

namespace {

// pollsUntilKey(n) is n polls of keyPressed stopping at the first that finds a key: the
// same poll finds the key, and the key arrives at the same poll, for any split of the
// polls into batches.
TEST(KeyQueue, BatchedPollsFindTheKeyAtTheSamePollAsSinglePolls) {
    for (long long arrival : {1LL, 2LL, 7LL, 1000LL, (1LL << 20) + 3}) {
        test::startMachine("<after:" + std::to_string(arrival) + ">q<after:5>w");
        long long single = 0;
        while (!crt::keyPressed()) ++single;
        EXPECT_EQ(single + 1, arrival);

        for (long long batch : {1LL, 3LL, 64LL, 1LL << 21}) {
            SCOPED_TRACE(std::to_string(arrival) + " in batches of " + std::to_string(batch));
            test::startMachine("<after:" + std::to_string(arrival) + ">q<after:5>w");
            long long polls = 0;
            for (;;) {
                const std::int64_t found = crt::pollsUntilKey(batch);
                if (found) {
                    polls += found;
                    break;
                }
                polls += batch;
            }
            EXPECT_EQ(polls, arrival);
            // A waiting key is found by the next poll at once.
            EXPECT_EQ(crt::pollsUntilKey(10), 1);
            EXPECT_EQ(crt::readKey(), 'q');
            EXPECT_EQ(crt::pollsUntilKey(4), 0);
            EXPECT_EQ(crt::pollsUntilKey(4), 1);  // the fifth poll after the q
        }
    }
    test::stopMachine();
}

// Looking at the waiting keys takes none of them; pollKeys goes on bringing keys in
// while others wait, where keyPressed stops looking.
TEST(KeyQueue, PeekingTakesNothingAndPollKeysBringsInLaterKeys) {
    test::startMachine("<after:3>x<after:4>q");
    while (!crt::keyPressed()) {
    }
    ASSERT_EQ(crt::keysWaiting(), 1u);
    EXPECT_EQ(crt::peekKey(), 'x');
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(crt::keyPressed());
    EXPECT_EQ(crt::keysWaiting(), 1u);  // keyPressed does not look while x waits
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(crt::pollKeys());
    ASSERT_EQ(crt::keysWaiting(), 2u);
    EXPECT_EQ(crt::peekKey(0), 'x');
    EXPECT_EQ(crt::peekKey(1), 'q');
    EXPECT_EQ(crt::readKey(), 'x');
    EXPECT_EQ(crt::readKey(), 'q');
    EXPECT_EQ(crt::keysWaiting(), 0u);
    test::stopMachine();
}

}  // namespace
