// Pointer input: a press on a command types its key, a press elsewhere types what the
// screen makes of it (usually nothing), the wheel and a swipe scroll, and a drag on the
// zoom gives the box of the equivalent keys. Each case compares a whole run driven by
// the pointer with the same run driven by the keys.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "calc/ScreenChecks.h"
#include "platform/Backend.h"
#include "platform/Headless.h"
#include "state/Settings.h"
#include "support/Harness.h"

namespace {

// What a run leaves: its exit code, every pixel and every text cell with its colours.
struct Outcome {
    // The exit code is compared too, so a pointer item that ends the run another way than its keys
    // fails the case.
    int exitCode = 0;
    // Read from platform::video() after the run, so it tells which mode the run ended in.
    bool graphicsShown = false;
    // Holds the whole 640 by 480 block from pixelBlock(0, 0, 639, 479), taken after the run.
    std::string pixels;
    // For each of the 25 rows, holds the row's text followed by one byte for each of its 80 cell
    // attributes.
    std::string text;
    // Starts as "old" in every run, so only a run that rewrote the file differs here. For example,
    // "overwrite yes" differs from "overwrite no".
    std::string manualExport;
    // The defaulted comparison checks all five fields, so two runs match only when exit code,
    // mode, pixels, text with colours and file all agree.
    bool operator==(const Outcome&) const = default;
};

// Each run in a fresh folder holding an old export of the manual, which only a yes to
// the question replaces.
Outcome runAndRead(const std::string& script, const std::vector<std::string>& args) {
    test::TempDir dir;
    // Written before the run so that the program finds an existing export in the folder.
    std::ofstream(dir.path() / "orvane.doc") << "old";
    Outcome o;
    // The script mixes keys with pointer items such as <click:x,y>, <wheel:n> and
    // <drag:x0,y0,x1,y1>. The args are passed as the program's arguments.
    o.exitCode = calctest::run(script, args);
    o.graphicsShown = platform::video().graphicsMode;
    o.pixels = test::pixelBlock(0, 0, 639, 479);
    // Rows and columns are counted from one, as textRow and textAttribute take them.
    for (int row = 1; row <= 25; ++row) {
        o.text += test::textRow(row);
        // Each attribute is stored as a char, so string comparison covers colours cell by cell.
        for (int column = 1; column <= 80; ++column) o.text += static_cast<char>(test::textAttribute(row, column));
    }
    // Read back only after the run has ended.
    o.manualExport = dir.read("orvane.doc");
    return o;
}

// English runs get no arguments.
const std::vector<std::string> english = {};
// Runs with the "p" argument open the panel with "c" where English runs use "s".
const std::vector<std::string> portuguese = {"p"};

// Each case is run three times: the opening keys alone, then followed by the keys, then followed
// by the pointer item.
struct PressCase {
    const char* what;
    std::vector<std::string> args;
    // Keys that open the screen; may be empty for the first menu.
    std::string before;  // keys that open the screen
    std::string press;   // the pointer item
    // May be several keys. For example, <wheel:2> stands for six <Down> and <wheel:-1> for three
    // <Up>.
    std::string keys;    // the keys it stands for
};

// Positions are taken from where the texts stand on the screen, not from any table.
const PressCase pressCases[] = {
    {"menu About", english, "", "<click:90,103>", "a"},
    {"menu Start", english, "", "<click:60,123>", "s"},
    {"menu Quit", english, "", "<click:100,143>", "q"},
    {"menu Sobre", portuguese, "", "<click:90,103>", "s"},
    {"menu Começa", portuguese, "", "<click:60,123>", "c"},
    {"menu Volta", portuguese, "", "<click:100,143>", "v"},
    {"panel Map", english, "s", "<click:30,73>", "m"},
    {"panel x(0)", english, "s", "<click:30,93>", "x"},
    {"panel Help", english, "s", "<click:35,223>", "h"},
    {"panel Lyapunov", english, "s", "<click:60,243>", "y"},
    {"panel Bifurcation", english, "st", "<click:60,263>", "b"},
    {"panel Time evolution", english, "s", "<click:70,283>", "t"},
    {"panel First return", english, "s", "<click:70,303>", "f"},
    {"panel Sound", english, "st", "<click:35,323>", "o"},
    {"panel Line dots", english, "st", "<click:50,343>", "l"},
    {"panel Step by step", english, "st", "<click:60,363>", "e"},
    {"panel Save", english, "s", "<click:35,383>", "s"},
    {"panel Defaults", english, "s", "<click:50,423>", "d"},
    {"panel Zoom", english, "s", "<click:30,443>", "z"},
    {"panel Parameter", english, "st", "<click:60,113>", "a"},
    {"panel Parameter beta", english, "sm6t", "<click:60,133>", "r"},
    {"panel Iterations", english, "sf", "<click:60,153>", "i"},
    {"painel Mapa", portuguese, "c", "<click:30,73>", "m"},
    {"painel x(0)", portuguese, "c", "<click:30,93>", "x"},
    {"painel Lyapunov", portuguese, "c", "<click:60,243>", "y"},
    {"painel Bifurcaçao", portuguese, "ct", "<click:60,263>", "b"},
    {"painel Som", portuguese, "ct", "<click:30,323>", "o"},
    {"painel Ligar pontos", portuguese, "ct", "<click:60,343>", "l"},
    {"painel Defaults", portuguese, "c", "<click:50,423>", "d"},
    {"painel Zoom", portuguese, "c", "<click:30,443>", "z"},
    {"painel Iteraçoes", portuguese, "cf", "<click:60,153>", "i"},
    {"painel status Q/Esc", portuguese, "c", "<click:400,473>", "q"},
    {"escolha linha 4", portuguese, "cm", "<click:100,192>", "4"},
    {"panel Print", english, "s", "<click:35,403>", "p"},
    {"panel Parameter of a one-parameter map", english, "sf", "<click:60,113>", "a"},
    {"painel Ajuda", portuguese, "c", "<click:40,223>", "u"},
    {"painel Evoluçao", portuguese, "c", "<click:80,283>", "t"},
    {"painel Primeiro Retorno", portuguese, "c", "<click:70,303>", "r"},
    {"painel Passo a Passo", portuguese, "ct", "<click:60,363>", "a"},
    {"painel Grava", portuguese, "c", "<click:60,383>", "s"},
    {"painel Imprime", portuguese, "c", "<click:50,403>", "p"},
    {"painel Parâmetro", portuguese, "ct", "<click:60,113>", "e"},
    {"painel 1. α", portuguese, "cm6t", "<click:30,113>", "1"},
    {"painel 2. ß", portuguese, "cm6t", "<click:30,133>", "2"},
    {"status F1", english, "s", "<click:560,473>", "<F1>"},
    {"status Q/Esc", english, "s", "<click:400,473>", "q"},
    {"status P", english, "s", "<click:300,473>", "p"},
    {"status Enter", english, "s", "<click:170,473>", "<Enter>"},
    {"chooser row 3", english, "sm", "<click:120,160>", "3"},
    {"chooser row 7", english, "sm", "<click:400,288>", "7"},
    {"chooser cancel", english, "sm", "<click:300,432>", "<Esc>"},
    {"defaults Change", english, "sd", "<click:40,423>", "c"},
    {"defaults Menu", english, "sd", "<click:30,403>", "m"},
    {"defaults Transient", english, "sdc", "<click:100,93>", "t"},
    {"defaults Final time", english, "sdc", "<click:250,253>", "f"},
    {"defaults Cycle", english, "sdc", "<click:60,273>", "y"},
    {"defaults Original", english, "sdc", "<click:40,363>", "o"},
    {"defaults Cancel", english, "sdc", "<click:40,383>", "c"},
    {"help any key", english, "sh", "<click:300,300>", "<Enter>"},
    {"About any key", english, "a", "<click:10,10>", "x"},
    {"manual PgDn", english, "s<F1>", "<click:170,432>", "<PgDn>"},
    {"manual End", english, "s<F1>", "<click:260,432>", "<End>"},
    {"manual Esc", english, "s<F1>", "<click:283,432>", "<Esc>"},
    {"manual wheel down", english, "s<F1>", "<wheel:2>", "<Down><Down><Down><Down><Down><Down>"},
    {"manual wheel up", english, "s<F1><PgDn>", "<wheel:-1>", "<Up><Up><Up>"},
    {"manual swipe up", english, "s<F1>", "<drag:300,300,300,250>", "<Down><Down><Down>"},
    {"manual swipe down", english, "s<F1><PgDn>", "<drag:300,200,310,240>", "<Up><Up>"},
    {"overwrite yes", english, "s<F1>F", "<click:250,432>", "y"},
    {"overwrite no", english, "s<F1>F", "<click:270,432>", "n"},
    {"overwrite elsewhere", english, "s<F1>F", "<click:250,200>", "n"},
    {"number editor ends", english, "sx0.5", "<click:400,200>t", "<Enter>t"},
    {"run pauses, then quits", english, "s<Enter>", "<after:2000><click:400,200><click:400,473>",
     "<after:2000>pq"},
    {"zoom End", english, "s<Enter>z", "<click:325,473>", "<End>"},
    {"zoom +", english, "s<Enter>z<End><PgDn>", "<click:85,473>", "+"},
    {"zoom double tap", english, "s<Enter>z<End><End><PgDn>", "<click:400,200><click:402,201>", "<Enter>"},
    {"zoom drag inside", english, "s<Enter>z<End><End><End><End><End>", "<drag:400,200,420,200>",
     "<Right><Right><Right><Right><Right>"},
};

// Each case costs three full runs of the program.
TEST(Pointer, APressTypesTheKeyOfTheCommandUnderIt) {
    for (const PressCase& c : pressCases) {
        SCOPED_TRACE(c.what);
        // The baseline is needed only for the check below that the keys have an effect.
        const Outcome before = runAndRead(c.before, c.args);
        const Outcome byKeys = runAndRead(c.before + c.keys, c.args);
        const Outcome byPointer = runAndRead(c.before + c.press, c.args);
        // On failure, the message names the keys the press should have stood for.
        EXPECT_TRUE(byPointer == byKeys) << "the pointer did not do what " << c.keys << " does";
        // Without this check, a pointer item that does nothing would pass against keys that also
        // do nothing.
        EXPECT_FALSE(byKeys == before) << "the keys change nothing here, so the case proves nothing";
    }
}

// Same as PressCase but with no keys: the press should leave the outcome unchanged.
struct ElsewhereCase {
    const char* what;
    std::vector<std::string> args;
    std::string before;
    std::string press;
};
// "a drag off a command" starts at 60,123, where a click types s in the menu. It checks that a
// drag ending elsewhere does not count as that press.
const ElsewhereCase elsewhereCases[] = {
    {"menu", english, "", "<click:500,300>"},
    {"menu, a drag off a command", english, "", "<drag:60,123,300,300>"},
    {"menu, the wheel", english, "", "<wheel:3>"},
    {"panel, the plot", english, "s", "<click:400,200>"},
    {"panel, between rows", english, "s", "<click:100,190>"},
    {"painel", portuguese, "c", "<click:400,200>"},
    {"chooser, a blank row", english, "sm", "<click:300,352>"},
    {"defaults", english, "sd", "<click:400,300>"},
    {"defaults, second level", english, "sdc", "<click:500,300>"},
    {"manual, the text", english, "s<F1>", "<click:300,200>"},
    {"zoom, one tap", english, "s<Enter>z", "<click:400,200>"},
};

// Two runs per case: the opening keys alone, and the same keys followed by the press.
TEST(Pointer, APressOnNoCommandTypesNothing) {
    for (const ElsewhereCase& c : elsewhereCases) {
        SCOPED_TRACE(c.what);
        const Outcome before = runAndRead(c.before, c.args);
        // The baseline must end with headless::exitNoInput, so a case whose opening keys already
        // quit or fail cannot pass by accident.
        EXPECT_EQ(before.exitCode, headless::exitNoInput);
        // The whole outcome must match, text colours and export file included.
        EXPECT_TRUE(runAndRead(c.before + c.press, c.args) == before);
    }
}

// A drag from outside the box draws a new one: the keys it stands for leave the ranges
// within a step of the dragged corners, and the file of the next run is that of the keys.
TEST(Pointer, ADragOnTheZoomGivesTheBoxOfItsKeys) {
    test::TempDir dir;
    // The run writes the global settings, which are read afterwards, so they are reset before each
    // run.
    settings = Settings{};
    // This run only opens the panel, to read the plot frame and the starting ranges.
    ASSERT_EQ(test::runProgram("s"), headless::exitNoInput);
    // The value is cast through Extended before becoming a double, the same way for every value
    // read here.
    const double x0 = static_cast<double>(static_cast<Extended>(settings.initialParameter));
    const double x1 = static_cast<double>(static_cast<Extended>(settings.finalParameter));
    const double y0 = static_cast<double>(static_cast<Extended>(settings.worldYMin));
    const double y1 = static_cast<double>(static_cast<Extended>(settings.worldYMax));
    const int plotLeft = settings.plotLeft, plotRight = settings.plotRight;
    const int plotTop = settings.plotTop, plotBottom = settings.plotBottom;
    // Maps plotLeft to x0 and plotRight to x1, linearly in between.
    const auto worldX = [&](int x) { return x0 + (x - plotLeft) * (x1 - x0) / (plotRight - plotLeft); };
    // Flipped: plotBottom maps to y0 and plotTop to y1, because screen y grows downward.
    const auto worldY = [&](int y) { return y0 + (plotBottom - y) * (y1 - y0) / (plotBottom - plotTop); };
    // The key count below measures in these hundredths of each range.
    const double stepX = (x1 - x0) / 100, stepY = (y1 - y0) / 100;

    // The drag goes from (250,100) to (400,300): left and top edges first, then right and bottom.
    const std::string drag = "s<Enter>z<drag:250,100,400,300>";
    settings = Settings{};
    // Adding <Enter> makes the settings hold the new ranges, which are then read back.
    ASSERT_EQ(test::runProgram(drag + "<Enter>"), headless::exitNoInput);
    const double left = static_cast<double>(static_cast<Extended>(settings.initialParameter));
    const double right = static_cast<double>(static_cast<Extended>(settings.finalParameter));
    const double bottom = static_cast<double>(static_cast<Extended>(settings.worldYMin));
    const double top = static_cast<double>(static_cast<Extended>(settings.worldYMax));
    // Each edge may miss its dragged pixel by one and a half steps.
    EXPECT_NEAR(left, worldX(250), 1.5 * stepX);
    EXPECT_NEAR(right, worldX(400), 1.5 * stepX);
    // Screen y 300 is the lower corner, so it gives the bottom of the range; y 100 gives the top.
    EXPECT_NEAR(bottom, worldY(300), 1.5 * stepY);
    EXPECT_NEAR(top, worldY(100), 1.5 * stepY);

    // The same box from the keys: shrink to the dragged size, then move there.
    const auto steps = [](double v) { return static_cast<int>(std::lround(v)); };
    // Each End is counted as one step off both sides. So a box 40 steps wide needs (100 - 40) / 2
    // = 30 Ends.
    const int ends = (100 - steps((right - left) / stepX)) / 2;
    // The same for the height, counted in PgDn presses.
    const int pageDowns = (100 - steps((top - bottom) / stepY)) / 2;
    // After shrinking, the left edge lies `ends` steps in. For example, left at 25 steps with 30
    // Ends gives -5, which is five <Left>.
    const int rights = steps((left - x0) / stepX) - ends;
    // After shrinking, the bottom lies pageDowns steps up. With 20 PgDn and a bottom at 10 steps
    // this gives 10 <Down>.
    const int downs = pageDowns - steps((bottom - y0) / stepY);
    std::string keys = "s<Enter>z";
    for (int i = 0; i < ends; ++i) keys += "<End>";
    for (int i = 0; i < pageDowns; ++i) keys += "<PgDn>";
    // The sign picks the direction and abs gives the count; zero adds no key.
    for (int i = 0; i < std::abs(rights); ++i) keys += rights > 0 ? "<Right>" : "<Left>";
    for (int i = 0; i < std::abs(downs); ++i) keys += downs > 0 ? "<Down>" : "<Up>";
    // The built key string is printed on failure so the derived counts can be checked.
    EXPECT_TRUE(runAndRead(drag, english) == runAndRead(keys, english)) << keys;
    // Continues past the accept, so the accepted ranges and the run that follows must match as
    // well.
    EXPECT_TRUE(runAndRead(drag + "<Enter>ss<Enter>", english) == runAndRead(keys + "<Enter>ss<Enter>", english));
}

}  // namespace
