// The command loop's keys: refusals, edits in place, the iterate count, the Portuguese
// hot letters and the extended keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/ScreenChecks.h"
#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "platform/VideoMemory.h"
#include "platform/Backend.h"
#include "runtime/Cp437.h"
#include "support/Harness.h"

namespace {

using calctest::showsText;

constexpr std::string_view englishStatus = "Enter: start    P: pause    Q/Esc: quit         F1: Help";

// A refused toggle shows its text in the message strip for 2000 ms, leaves the option
// alone and then brings the status line back.
TEST(CommandLoop, RefusalsShowTheirMessageAndChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string keys;
        std::string_view message;
    };
    const Case cases[] = {
        {{}, "so", "Sound not available in this mode..."},
        {{}, "syo", "Sound not available in this mode..."},
        {{}, "sl", "Not available in this mode..."},
        {{}, "sfl", "Not available in this mode..."},
        {{}, "se", "Not available in this mode..."},
        {{}, "sdcyms", "Save not available for infinite cycles..."},
        {{"p"}, "co", "Som nao disponível neste modo..."_cp},
        {{"p"}, "ca", "Nao disponível neste modo..."_cp},
        {{"p"}, "crl", "Nao disponível neste modo..."_cp},
        {{"p"}, "cdcyms", "Gravar nao disponível para ciclos infinitos..."_cp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const calctest::RecordedRun run = calctest::runRecordingDelays(c.keys, c.args, 2000);
        EXPECT_EQ(run.exitCode, headless::exitNoInput);
        ASSERT_EQ(run.screensAtDelays.size(), 1u);
        EXPECT_TRUE(showsText(run.screensAtDelays[0], 50, 469, c.message, 15));
        EXPECT_FALSE(settings.sound);
        EXPECT_TRUE(settings.lineDots);
        EXPECT_FALSE(settings.stepByStep);
        EXPECT_FALSE(settings.saveData);
        // The status line is back and nothing of the message is left.
        const std::string_view status =
            c.args.empty() ? englishStatus : "Enter: começa   P: pausa    Q/Esc: sai          F1: Ajuda"_cp;
        calctest::run(c.keys.substr(0, c.keys.size() - 1), c.args);
        const std::string before = test::pixelBlock(0, 467, 639, 479);
        calctest::run(c.keys, c.args);
        EXPECT_EQ(test::pixelBlock(0, 467, 639, 479), before);
        EXPECT_TRUE(showsText(159, 469, status, 15));
    }
}

TEST(CommandLoop, EditsStoreTheTypedValue) {
    struct Case {
        std::string keys;
        double x0, alpha, beta;
    };
    const Case cases[] = {
        {"x.25<Enter>", 0.25, 3.8, 0},
        {"x<Enter>", 0, 3.8, 0},
        {"x1-2<Enter>", 0, 3.8, 0},
        {"ta-1.5<Enter>", 0.95, -1.5, 0},
        {"a2<Enter>", 0.95, 2, 0},          // the key a edits alpha in every mode
        {"r1.5<Enter>", 0.95, 3.8, 1.5},    // and r edits beta, also with one parameter
        {"m6tr3<Enter>", 0.95, 0.15, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        calctest::run("s" + c.keys);
        EXPECT_EQ(settings.x0, c.x0);
        EXPECT_EQ(settings.alpha, c.alpha);
        EXPECT_EQ(settings.beta, c.beta);
    }
}

// The old value is erased before the editor echoes the new text in its place.
TEST(CommandLoop, EditErasesTheOldValue) {
    calctest::run("sx.25<Enter>");
    EXPECT_TRUE(showsText(55, 90, "0.25", 15));
    EXPECT_EQ(calctest::inkIn(55, 90, 158, 97), static_cast<int>(calctest::glyphPixels(55, 90, "0.25").size()));

    calctest::run("sta7<Enter>");
    EXPECT_TRUE(showsText(115, 110, "7", 15));
    EXPECT_EQ(calctest::inkIn(115, 110, 158, 117), static_cast<int>(calctest::glyphPixels(115, 110, "7").size()));
}

// The n-th iterate: whole numbers from 1; a text that is not a number or a value below 1
// opens the editor again, a value beyond the 16-bit range is held at 32767.
TEST(CommandLoop, IterateCount) {
    struct Case {
        std::string keys;
        int iterate;
        std::string_view shown;  // what stands at (123, 150) afterwards
    };
    const Case cases[] = {
        {"fi2.9<Enter>", 2, "2.9"},
        {"fi7<Enter>", 7, "7"},
        {"fi0<Enter>5<Enter>", 5, "5"},
        {"fi-0.5<Enter>3<Enter>", 3, "3"},
        {"fi<Enter>4<Enter>", 4, "4"},
        {"fi--<Enter>-7<Enter>0.9<Enter>2<Enter>", 2, "2"},
        {"fi99999<Enter>", 32767, "99999"},
        {"fi32767<Enter>", 32767, "32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        calctest::run("s" + c.keys);
        EXPECT_EQ(settings.iterate, c.iterate);
        // Nothing of a refused entry stays next to the accepted one.
        EXPECT_TRUE(showsText(123, 150, c.shown, 15));
        int insidePanel = 0;
        for (auto [x, y] : calctest::glyphPixels(123, 150, c.shown)) insidePanel += x <= 158;
        EXPECT_EQ(calctest::inkIn(115, 150, 158, 157), insidePanel);
    }
    // Outside the first-return mode the key i does nothing.
    for (const char* keys : {"si5", "sti5", "syi5"}) {
        calctest::run(keys);
        EXPECT_EQ(settings.iterate, 1) << keys;
    }
}

// Portuguese hot letters act as the English command letters.
TEST(CommandLoop, PortugueseHotLetters) {
    struct Case {
        std::string keys;  // after c (start) in the Portuguese main menu
        char mode;
        double alpha, beta;
        bool stepByStep;
    };
    const Case cases[] = {
        // One parameter: a is step by step, e edits alpha, 1 and 2 are not keys, r is first return.
        {"ta", 't', 3.8, 0, true},
        {"te7<Enter>", 't', 7, 0, false},
        {"t17", 't', 3.8, 0, false},
        {"t27", 't', 3.8, 0, false},
        {"r", 'f', 3.8, 0, false},
        {"f", 'f', 3.8, 0, false},
        {"b", 'b', 3.8, 0, false},
        // Two parameters: 1 and 2 edit alpha and beta, e is not a key, r is still first return.
        {"m6t17<Enter>", 't', 7, 2, false},
        {"m6t27<Enter>", 't', 0.15, 7, false},
        {"m6te7", 't', 0.15, 2, false},
        {"m6ta", 't', 0.15, 2, true},
        {"m6r", 'f', 0.15, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        calctest::run("c" + c.keys, {"p"});
        EXPECT_EQ(settings.plotMode, c.mode);
        EXPECT_EQ(settings.alpha, c.alpha);
        EXPECT_EQ(settings.beta, c.beta);
        EXPECT_EQ(settings.stepByStep, c.stepByStep);
    }
    // u and h open the help screen.
    for (const char* keys : {"cu", "ch"}) {
        calctest::run(keys, {"p"});
        EXPECT_TRUE(showsText(20, 40, "MENU PRINCIPAL:", 11)) << keys;
    }
}

// Scan codes of extended keys act as the character with that code.
TEST(CommandLoop, ExtendedKeysActAsTheirScanCode) {
    calctest::run("s<Ctrl-Right>");  // 74h: t
    EXPECT_EQ(settings.plotMode, 't');
    calctest::run("s<Alt-F10>");     // 71h: q, back to the main menu
    EXPECT_EQ(test::pixel(400, 20), graph::LightGray);
    // Upper-case letters and codes without a command do nothing.
    calctest::run("s<Home><PgUp><F2>BTQ");
    EXPECT_EQ(settings.plotMode, 'b');
    EXPECT_TRUE(showsText(159, 469, englishStatus, 15));
}

// The print and the zoom leave their messages in the strip; the next pass of the loop
// brings the status line back.
TEST(CommandLoop, StatusLineReturnsAfterPrintAndZoom) {
    calctest::run("s");
    const std::string status = test::pixelBlock(0, 467, 639, 479);
    for (const char* keys : {"sp", "sz", "stz"}) {
        calctest::run(keys);
        EXPECT_NE(test::pixelBlock(0, 467, 639, 479), status) << keys;
        calctest::run(std::string(keys) + " ");
        EXPECT_EQ(test::pixelBlock(0, 467, 639, 479), status) << keys;
    }
}

// F1 and ';' open the manual in text mode; after it the calculation screen is drawn again.
TEST(CommandLoop, ManualKeys) {
    for (const char* keys : {"st<F1>", "st;"}) {
        calctest::run(keys);
        EXPECT_FALSE(platform::video().graphicsMode) << keys;
        EXPECT_FALSE(platform::video().cursorVisible) << keys;
    }
    for (const char* keys : {"st<F1><Esc>", "st;<Esc>"}) {
        calctest::run(keys);
        EXPECT_TRUE(platform::video().graphicsMode) << keys;
        EXPECT_TRUE(showsText(115, 110, "3.800", 15)) << keys;
        EXPECT_EQ(calctest::starAt(280), "lit") << keys;
        EXPECT_TRUE(showsText(159, 469, englishStatus, 15)) << keys;
    }
}

TEST(CommandLoop, EscAndQReturnToTheMainMenu) {
    for (const char* keys : {"s<Esc>", "sq", "stq"}) {
        calctest::run(keys);
        EXPECT_EQ(test::pixel(400, 20), graph::LightGray) << keys;
    }
    // Settings outlast the visit.
    calctest::run("stq<Enter>");
    EXPECT_EQ(settings.plotMode, 't');
    EXPECT_TRUE(showsText(115, 110, "3.800", 15));
}

// Calculations that ran to their end: each ends with 1000 Hz for 100 ms.
int finishedRuns() {
    int runs = 0;
    for (const headless::Tone& tone : headless::tones()) runs += tone.frequencyHz == 1000 && tone.durationMs == 100;
    return runs;
}

TEST(CommandLoop, EnterBindsTheMapAndRunsTheCalculation) {
    calctest::run("s<Enter>g");
    EXPECT_EQ(finishedRuns(), 1);
    EXPECT_FALSE(settings.settingsChanged);
    EXPECT_EQ(settings.calcKey, 'j');
    EXPECT_EQ(settings.mapFunction, findMap('l')->map);
    EXPECT_EQ(settings.mapDerivative, findMap('l')->derivative);
    EXPECT_EQ(settings.mapBeyondLimit, findMap('l')->beyondLimit);
    EXPECT_TRUE(showsText(300, 10, "x(t+1) = α x(t) ( 1 - x(t) )"_cp, 15));
    EXPECT_TRUE(showsText(159, 469, englishStatus, 15));

    // A map chosen before Enter is the one bound.
    calctest::run("sm6t<Enter>g");
    EXPECT_EQ(finishedRuns(), 1);
    EXPECT_EQ(settings.mapFunction, findMap('z')->map);
    EXPECT_EQ(settings.mapDerivative, findMap('z')->derivative);
    EXPECT_EQ(settings.mapBeyondLimit, findMap('z')->beyondLimit);

    // The plot area is cleared first: a long entry that ran into it is gone.
    calctest::run("sx0." + std::string(71, '0') + "<Enter>");
    ASSERT_GT(calctest::inkIn(600, 90, 637, 97), 0);
    calctest::run("sx0." + std::string(71, '0') + "<Enter><Enter>g");
    EXPECT_EQ(calctest::inkIn(600, 90, 637, 97), 0);
}

// After an accepted zoom of a sweep the diagram is drawn again without a key; after a
// cancelled or refused zoom the loop waits.
TEST(CommandLoop, AcceptedZoomRedrawsAtOnce) {
    struct Case {
        std::string keys;
        int runs;
    };
    const Case cases[] = {
        {"s<Enter>gz-<Enter>", 2},
        {"s<Enter>gz-<Enter>g", 2},
        {"sy<Enter>gz-<Enter>", 2},
        {"s<Enter>gz<Esc>", 1},
        {"s<Enter>gz-<Esc>", 1},
        {"st<Enter>gz ", 1},
        {"sz ", 0},
    };
    for (const Case& c : cases) {
        calctest::run(c.keys);
        EXPECT_EQ(finishedRuns(), c.runs) << c.keys;
    }
    calctest::run("s<Enter>gz-<Enter>");
    EXPECT_GT(static_cast<long double>(settings.initialParameter), 3.0L);
    EXPECT_LT(static_cast<long double>(settings.finalParameter), 4.0L);
}

}  // namespace
