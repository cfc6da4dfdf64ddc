/*
 * Drives crt's key, delay and snapshot calls from a script instead of a keyboard and screen.
 * parseScript turns a script text into items or an error, and ScriptReader yields the same items
 * one at a time from a FILE stream. startMachine feeds a script to the machine, so that polls and
 * waits deliver keys in order, and a run that uses up its script ends with ProgramExit carrying
 * exitNoInput. Faults armed through sys::faults show that a snapshot whose write fails leaves the
 * older file untouched.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>
#include <filesystem>
#include <fstream>

#include "platform/Crt.h"
#include "platform/Headless.h"
#include "platform/KeyCodes.h"
#include "platform/SystemCalls.h"
#include "runtime/ProgramExit.h"
#include "support/Harness.h"

namespace {

// Plain characters keep their byte and named keys become DOS codes: Enter is 13, and extended keys
// such as F1 are marked ExtendedKey and carry their second byte (59 for F1). <lt> writes a literal
// '<'.
TEST(KeyScript, NamesBecomeDosKeyBytes) {
    auto parsed = headless::parseScript("a<Enter><F1><Up><lt><Alt-X><Ctrl-Right><PgDn>");
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_EQ(parsed.items.size(), 8u);
    EXPECT_EQ(parsed.items[0].code, 'a');
    EXPECT_EQ(parsed.items[1].code, 13);
    EXPECT_EQ(parsed.items[2].kind, headless::ScriptItem::ExtendedKey);
    EXPECT_EQ(parsed.items[2].code, 59);
    EXPECT_EQ(parsed.items[3].code, 72);
    EXPECT_EQ(parsed.items[4].code, '<');
    EXPECT_EQ(parsed.items[5].code, 45);   // Alt-X
    EXPECT_EQ(parsed.items[6].code, 116);  // Ctrl-Right
    EXPECT_EQ(parsed.items[7].code, 81);
}

TEST(KeyScript, MalformedScriptsAreRefused) {
    // The name alone is maxItemLength characters, so the whole item is over the limit.
    const std::string tooLong = "<shot:" + std::string(headless::maxItemLength, 'a') + ".png>q";
    // Each text breaks one rule: an unclosed or unknown name, or an after count that is missing,
    // signed, not a number, beyond 63 bits or followed by no key. Others are an empty shot name, a
    // click off the 640x480 screen or with the wrong count of numbers, a drag with three numbers,
    // a bad or 1001 wheel, and an unknown tap.
    for (const std::string bad : {"<Enter", "<Bogus>", "<after:x>q", "<after:5>", "<shot:>", "<after:-1>q",
                                  "<after:+1>q", "<after:>q", "<after:9223372036854775808>q",
                                  "<after:99999999999999999999999>q", tooLong.c_str(), "<click:640,0>",
                                  "<click:0,480>", "<click:-1,5>", "<click:+1,2>", "<click:1>", "<click:1,2,3>",
                                  "<click:1,,2>", "<drag:1,2,3>", "<wheel:x>", "<wheel:1001>", "<wheel:>",
                                  "<tap:1,2>"})
        EXPECT_FALSE(headless::parseScript(bad).error.empty()) << bad;
}

TEST(KeyScript, FileAndMemoryStreamsReadAsTheText) {
    // A script read from a file, or from a stream with no descriptor behind it, gives
    // the items and the verdict of the same text.
    for (const std::string& text : {std::string("ab<Enter><click:3,4>"), std::string("x<Bogus>")}) {
        const headless::ParsedScript expected = headless::parseScript(text);
        // tmpfile gives a stream backed by a descriptor and fmemopen one with none; rewind makes
        // the reader start at the first byte written.
        std::FILE* onDisk = std::tmpfile();
        ASSERT_NE(onDisk, nullptr);
        std::fputs(text.c_str(), onDisk);
        std::rewind(onDisk);
        // fmemopen's buffer parameter is not const, hence the cast; the stream is opened for
        // reading only.
        std::FILE* inMemory = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
        ASSERT_NE(inMemory, nullptr);
        for (std::FILE* raw : {onDisk, inMemory}) {
            // The shared_ptr's deleter calls fclose when its last owner lets go of the stream.
            headless::ScriptReader reader(std::shared_ptr<std::FILE>(raw, [](std::FILE* f) { std::fclose(f); }));
            std::vector<headless::ScriptItem> items;
            while (auto item = reader.next()) items.push_back(*item);
            ASSERT_EQ(items.size(), expected.items.size()) << text;
            for (std::size_t i = 0; i < items.size(); ++i) {
                EXPECT_EQ(items[i].kind, expected.items[i].kind) << text;
                EXPECT_EQ(items[i].code, expected.items[i].code) << text;
            }
            // The reader must end with the same error text as parseScript, which is empty for the
            // good script.
            EXPECT_EQ(reader.error(), expected.error) << text;
        }
    }
}

TEST(KeyScript, PointerItemsCarryTheirPositions) {
    struct Case {
        std::string text;
        headless::ScriptItem::Kind kind;
        std::vector<int> numbers;
        std::int64_t after;
    };
    // afterPolls of -1 marks an item with no after prefix. An after prefix belongs to the item
    // that follows it, so the last case is still one item, and names match in any case.
    const Case cases[] = {
        {"<click:0,0>", headless::ScriptItem::Click, {0, 0}, -1},
        {"<CLICK:639,479>", headless::ScriptItem::Click, {639, 479}, -1},
        {"<drag:10,20,300,400>", headless::ScriptItem::Drag, {10, 20, 300, 400}, -1},
        {"<wheel:-3>", headless::ScriptItem::Wheel, {-3}, -1},
        {"<after:12><click:5,6>", headless::ScriptItem::Click, {5, 6}, 12},
    };
    for (const Case& c : cases) {
        const auto parsed = headless::parseScript(c.text);
        ASSERT_TRUE(parsed.error.empty()) << c.text << ": " << parsed.error;
        ASSERT_EQ(parsed.items.size(), 1u) << c.text;
        EXPECT_EQ(parsed.items[0].kind, c.kind) << c.text;
        for (std::size_t i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(parsed.items[0].numbers[i], c.numbers[i]) << c.text;
        EXPECT_EQ(parsed.items[0].afterPolls, c.after) << c.text;
    }
}

// 9223372036854775807 is INT64_MAX, the largest count taken, and leading zeros do not count
// against it. items.back() is the q, which keeps its count of 7 even with a shot between.
TEST(KeyScript, AfterTakesAnyCountThatFitsIn63Bits) {
    for (const auto& [text, count] : std::vector<std::pair<std::string, std::int64_t>>{
             {"<after:0>q", 0},
             {"<after:1234567890123>q", 1234567890123},
             {"<after:9223372036854775807>q", 9223372036854775807},
             {"<after:0000000000000000000000000042>q", 42},
             {"<after:7><shot:a.png>q", 7}}) {
        const auto parsed = headless::parseScript(text);
        ASSERT_TRUE(parsed.error.empty()) << text << ": " << parsed.error;
        EXPECT_EQ(parsed.items.back().afterPolls, count) << text;
    }
}

TEST(KeyScript, AHugeAfterCountWaitsWithoutOverflow) {
    // The key never arrives by polls; a wait delivers it at once, and the poll record
    // saturates instead of wrapping round.
    test::startMachine("<after:9223372036854775807>q");
    // A thousand polls are far short of the count, so no poll finds the key.
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(crt::keyPressed());
    EXPECT_EQ(crt::readKey(), 'q');
    // The poll record must never go negative, as it would if it wrapped.
    EXPECT_GE(headless::keyPolls(), 0);
    test::stopMachine();
}

TEST(KeyScript, AfterNArrivesAtTheNthPoll) {
    test::startMachine("<after:5>q");
    int polls = 0;
    while (!crt::keyPressed()) ++polls;
    // The loop counts only the polls that fail, so four of them come before the fifth succeeds.
    EXPECT_EQ(polls, 4);  // the fifth poll sees the key
    EXPECT_EQ(crt::readKey(), 'q');
    test::stopMachine();
}

TEST(KeyScript, KeysArriveAtWaitsAndExtendedKeysAsTwoBytes) {
    test::startMachine("x<Home>");
    // A key with no after prefix is never found by polling; it comes only when the program waits.
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(crt::keyPressed());  // plain keys wait for a wait
    EXPECT_EQ(crt::readKey(), 'x');
    // An extended key is read as two bytes: 0, then its code.
    EXPECT_EQ(crt::readKey(), 0);
    EXPECT_EQ(crt::readKey(), key::Home);
    try {
        // With the script spent, readKey throws ProgramExit instead of waiting for ever.
        crt::readKey();
        FAIL() << "a spent script must end the run";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, headless::exitNoInput);
    }
    test::stopMachine();
}

TEST(KeyScript, ARunThatNeverWaitsStillEnds) {
    test::startMachine("");
    try {
        for (;;) crt::keyPressed();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, headless::exitNoInput);
    }
    // A run that only polls is ended after at least 100 million polls. One that only delays is
    // ended by virtual time, within 3,602,000 ms.
    EXPECT_GE(headless::keyPolls(), 100'000'000);
    test::startMachine("");
    try {
        for (;;) crt::delay(1000);
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, headless::exitNoInput);
    }
    EXPECT_LE(headless::virtualTimeMs(), 3'602'000);
    test::stopMachine();
}

// Snapshots are written under a temporary name and renamed: one that fails at any step
// leaves an older file of that name as it was, and nothing beside it.
TEST(Snapshots, WholeOrNotAtAll) {
    struct Case {
        const char* name;
        // Open, Close and Rename faults each hit one step of writing a snapshot; arming Chmod is
        // the control in which both snapshots are written.
        sys::Call failing;  // Chmod: nothing fails (the permissions are not the picture's)
    } cases[] = {{"creating", sys::Call::Open},
                 {"closing", sys::Call::Close},
                 {"renaming", sys::Call::Rename},
                 {"nothing", sys::Call::Chmod}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        for (const char* name : {"old.png", "old.txt"}) std::ofstream(name) << "old";
        sys::faults::reset();
        // Fault counts 1 and 2 of the chosen call fail with EIO, so the picture and the text file
        // can both meet the fault.
        sys::faults::arm(c.failing, 1, EIO);
        sys::faults::arm(c.failing, 2, EIO);
        testing::internal::CaptureStderr();
        // The run still exits with 0: failed snapshots are reported on stderr, not fatal.
        EXPECT_EQ(test::runProgram("<shot:old.png><text:old.txt>q"), 0);
        const std::string errors = testing::internal::GetCapturedStderr();
        sys::faults::reset();
        const bool fails = c.failing != sys::Call::Chmod;
        // The old contents must survive exactly when a fault is armed.
        EXPECT_EQ(dir.read("old.png") == "old", fails);
        EXPECT_EQ(dir.read("old.txt") == "old", fails);
        if (fails) {
            EXPECT_NE(errors.find("cannot write the screen picture old.png"), std::string::npos) << errors;
            EXPECT_NE(errors.find("cannot write the text screen old.txt"), std::string::npos) << errors;
        } else {
            // A PNG file starts with one signature byte followed by the letters PNG.
            EXPECT_EQ(dir.read("old.png").substr(1, 3), "PNG");
        }
        int names = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++names;
        // A temporary file left behind would make this count more than 2.
        EXPECT_EQ(names, 2) << "files beside the snapshots";
    }
}

}  // namespace
