// The screens opened from the calculation screen and the main menu: the map chooser,
// the defaults screen, the help screen and the About screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/Panels.h"
#include "calc/ScreenChecks.h"
#include "state/Settings.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "runtime/Cp437.h"
#include "runtime/SixByteReal.h"
#include "support/Harness.h"

namespace {

using calctest::run;
using calctest::showsText;

std::string cells(int row, int column, std::size_t length) { return test::textRow(row).substr(column - 1, length); }

// ---- Map chooser ----

TEST(MapChooser, ListsTheMapsInTheBox) {
    struct Case {
        std::vector<std::string> args;
        std::string keys;
        int titleColumn;
        std::string_view title;
        int footerColumn;
        std::string_view footer;
        std::vector<std::string_view> names;
    };
    const Case cases[] = {
        {{}, "sm", 35, " CHOOSE A MAP ", 30, " Press ESC to cancel ",
         {"Logistic", "Cubic", "Tent", "2x mod 1", "Sin", "Z-th", "User"}},
        {{"p"}, "cm", 32, " ESCOLHA UM MAPA ", 27, " Aperte ESC para cancelar ",
         {"Logístico"_cp, "Cúbico"_cp, "Tenda", "2x mod 1", "Seno", "Z-th", "Usuário"_cp}},
    };
    const std::string_view formulas[] = {
        "x(t+1) = α x(t) ( 1 - x(t) )"_cp, "x(t+1) = α x(t) ( 1 - x²(t) )"_cp, "x(t+1) = α - 2α │ x(t) - 1/2 │"_cp,
        "x(t+1) = 2 α x(t) MOD 1"_cp,      "x(t+1) = α sin(2 π x(t))"_cp,     "x(t+1) = 1 - α (x(t))^ß"_cp,
        "    GH Model",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(run(c.keys, c.args), headless::exitNoInput);
        EXPECT_EQ(cells(1, c.titleColumn, c.title.size()), c.title);
        EXPECT_EQ(test::textAttribute(1, c.titleColumn + 1), 0x7E);
        EXPECT_EQ(cells(25, c.footerColumn, c.footer.size()), c.footer);
        EXPECT_EQ(static_cast<unsigned char>(test::textRow(1)[0]), 0xDA);
        EXPECT_EQ(static_cast<unsigned char>(test::textRow(25)[79]), 0xD9);
        for (int i = 1; i <= 7; ++i) {
            const int row = 2 * i + 2;
            EXPECT_EQ(cells(row, 2, 4), " " + std::to_string(i) + ": ");
            EXPECT_EQ(test::textAttribute(row, 3), 0x74);
            EXPECT_EQ(cells(row, 8, c.names[i - 1].size()), c.names[i - 1]);
            EXPECT_EQ(test::textAttribute(row, 8), 0x7F);
            EXPECT_EQ(cells(row, 22, formulas[i - 1].size()), formulas[i - 1]);
        }
        // Rows between the entries are blank inside the box.
        EXPECT_EQ(cells(5, 2, 78), std::string(78, ' '));
        // The list does not disturb the current map's texts while the chooser waits.
        EXPECT_EQ(settings.mapKind, 'l');
        EXPECT_EQ(settings.mapName, c.names[0]);
    }
}

TEST(MapChooser, DigitsChooseAndEscKeeps) {
    struct Case {
        std::string keys;
        char kind;
        double alpha;
        std::string_view name;
    };
    const Case cases[] = {
        {"sm2", 'c', 2.6, "Cubic"},
        {"sm7", 'u', 1, "User"},
        {"sm1", 'l', 3.8, "Logistic"},
        {"sa3<Enter>m<Esc>", 'l', 3.8, "Logistic"},    // Esc still applies the map's defaults
        {"sm6m<Esc>", 'z', 0.15, "Z-th"},
        {"sm9x<Enter>0<Esc>", 'l', 3.8, "Logistic"},   // other keys wait on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        run(c.keys);
        EXPECT_EQ(settings.mapKind, c.kind);
        EXPECT_EQ(settings.alpha, c.alpha);
        EXPECT_TRUE(showsText(50, 70, c.name, 15));
        EXPECT_TRUE(settings.settingsChanged);
    }
}

// With the Z-th map in a mode that shows the parameters, Esc in the chooser keeps the
// beta row of the panel.
TEST(MapChooser, EscKeepsTheBetaRow) {
    for (const char* keys : {"sm6tm<Esc>", "sm6fm<Esc>"}) {
        SCOPED_TRACE(keys);
        run(keys);
        EXPECT_TRUE(settings.twoParameters);
        EXPECT_TRUE(showsText(10, 130, "Pa ameter(ß):"_cp, 13));
        EXPECT_TRUE(showsText(26, 130, "r", 15));
        EXPECT_TRUE(showsText(115, 130, "2.000", 15));
    }
    run("cm6tm<Esc>", {"p"});
    EXPECT_TRUE(showsText(18, 130, ". ß:"_cp, 13));
    EXPECT_TRUE(showsText(10, 130, "2", 15));
    // Choosing a one-parameter map takes the row away.
    run("sm6tm1");
    EXPECT_EQ(calctest::inkIn(10, 130, 158, 137), 0);
}

// ---- Defaults screen ----

TEST(DefaultsScreen, Layout) {
    run("sd");
    struct Line {
        int x, y;
        std::string_view text;
        int colour;
    };
    const Line lines[] = {
        {290, 20, "DEFAULTS", 14},
        {10, 60, "The currents defaults for BIFURCATION DIAGRAMS/LYAPUNOV are:", 15},
        {10, 90, "Transient: ", 15},      {240, 90, "100", 15},
        {10, 110, "Number of points to plot: ", 15}, {240, 110, "50", 15},
        {10, 130, "Initial parameter: ", 15}, {240, 130, "3.000", 15},
        {10, 150, "Final Parameter: ", 15}, {240, 150, "4.000", 15},
        {10, 170, "Parameter Step: ", 15}, {240, 170, "0.00100", 15},
        {10, 220, "The currents defaults for TIME EVOLUTION/FIRST RETURN are:", 15},
        {10, 250, "Final time: ", 15},    {240, 250, "50", 15},
        {10, 270, "Cycle:                         Finite", 15},
        {10, 400, "M", 13}, {20, 400, "enu", 15}, {10, 420, "C", 13}, {20, 420, "hange", 15},
    };
    for (const Line& l : lines) EXPECT_TRUE(showsText(l.x, l.y, l.text, l.colour));
    EXPECT_EQ(calctest::inkIn(240, 270, 257, 277), 0);  // no "In" while finite
    EXPECT_EQ(calctest::inkIn(0, 355, 639, 390), 0);    // Original and Cancel wait for Change

    run("sdc");
    const Line secondLevel[] = {
        {10, 420, "C", 15}, {20, 360, "riginal", 15}, {20, 380, "ancel", 15}, {10, 360, "O", 14},
        {10, 380, "C", 14}, {10, 400, "M", 14},        {10, 90, "T", 14},      {10, 110, "N", 14},
        {10, 130, "I", 14}, {58, 150, "P", 14},        {90, 170, "S", 14},     {10, 250, "F", 14},
        {18, 270, "y", 14},
    };
    for (const Line& l : secondLevel) EXPECT_TRUE(showsText(l.x, l.y, l.text, l.colour));

    run("sdcy");
    EXPECT_TRUE(showsText(240, 270, "In", 15));
    run("sdcyy");
    EXPECT_EQ(calctest::inkIn(240, 270, 257, 277), 0);
    // An edit erases the old value and leaves the typed text.
    run("sdct12.9<Enter>");
    EXPECT_TRUE(showsText(240, 90, "12.9", 15));
    EXPECT_EQ(calctest::inkIn(240, 90, 639, 97), static_cast<int>(calctest::glyphPixels(240, 90, "12.9").size()));
    run("sdct12.9<Enter>t5<Enter>");
    EXPECT_EQ(calctest::inkIn(240, 90, 639, 97), static_cast<int>(calctest::glyphPixels(240, 90, "5").size()));
}

TEST(DefaultsScreen, PendingValuesAndHowTheScreenEnds) {
    const long double largest = SixByteReal::largest();
    struct Case {
        std::string keys;  // after s (Start) and d (defaults)
        std::int32_t transient, points;
        long double initial, final, step;
        int finalTime;
        bool infinite, save;
    };
    const SixByteReal step = 0.001L;
    const Case cases[] = {
        {"m", 100, 50, 3, 4, step, 50, false, false},
        {"<Esc>", 100, 50, 3, 4, step, 50, false, false},
        {"xtm", 100, 50, 3, 4, step, 50, false, false},  // first level: other keys wait on
        {"ct12.9<Enter>m", 12, 50, 3, 4, step, 50, false, false},
        {"ct-3.7<Enter>m", -3, 50, 3, 4, step, 50, false, false},
        {"ct5<Enter>t7<Enter>m", 7, 50, 3, 4, step, 50, false, false},
        {"cn20<Enter>f80<Enter>m", 100, 20, 3, 4, step, 80, false, false},
        {"ci0.5<Enter>p0.75<Enter>s0.0005<Enter>m", 100, 50, 0.5L, 0.75L, SixByteReal(0.0005L), 50, false, false},
        {"ci0.5<Enter><Esc>", 100, 50, 3, 4, step, 50, false, false},
        {"ci0.5<Enter>c", 100, 50, 3, 4, step, 50, false, false},
        {"ci0.5<Enter>T<Esc>", 100, 50, 3, 4, step, 50, false, false},
        // Values the screen does not check are stored as typed.
        {"cp-1<Enter>s0<Enter>n-5<Enter>m", 100, -5, 3, -1, 0, 50, false, false},
        // Counts beyond the 16-bit range and parameters beyond the six-byte range are held.
        {"ct99999<Enter>n-40000<Enter>m", 32767, -32768, 3, 4, step, 50, false, false},
        {"ci" + std::string(45, '9') + "<Enter>p-" + std::string(45, '9') + "<Enter>m", 100, 50, largest, -largest,
         step, 50, false, false},
        // y acts at once and survives c and Esc.
        {"cyc", 100, 50, 3, 4, step, 50, true, false},
        {"cy<Esc>", 100, 50, 3, 4, step, 50, true, false},
        {"cyym", 100, 50, 3, 4, step, 50, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        run("sd" + c.keys);
        EXPECT_EQ(settings.transient, c.transient);
        EXPECT_EQ(settings.pointsToPlot, c.points);
        EXPECT_EQ(static_cast<long double>(settings.initialParameter), SixByteReal(c.initial).toExtended());
        EXPECT_EQ(static_cast<long double>(settings.finalParameter), SixByteReal(c.final).toExtended());
        EXPECT_EQ(static_cast<long double>(settings.parameterStep), SixByteReal(c.step).toExtended());
        EXPECT_EQ(settings.finalTime, c.finalTime);
        EXPECT_EQ(settings.infiniteCycle, c.infinite);
        EXPECT_EQ(settings.saveData, c.save);
        // Back on the calculation screen, whichever way the screen ended.
        EXPECT_TRUE(showsText(50, 70, "Logistic", 15));
        EXPECT_TRUE(showsText(159, 469, "Enter: start    P: pause    Q/Esc: quit         F1: Help", 15));
    }
}

TEST(DefaultsScreen, CycleKeyTurnsSaveOff) {
    run("ssdcyyc");
    EXPECT_FALSE(settings.infiniteCycle);
    EXPECT_FALSE(settings.saveData);
    EXPECT_EQ(calctest::starAt(380), "off");
    run("ssdcm");
    EXPECT_TRUE(settings.saveData);
}

// o restores every start-up default, the map and the mode included.
TEST(DefaultsScreen, OriginalRestoresTheStartUpDefaults) {
    run("sm2tosx.5<Enter>dcn7<Enter>o");
    EXPECT_EQ(settings.mapKind, 'l');
    EXPECT_EQ(settings.plotMode, 'b');
    EXPECT_EQ(settings.alpha, 3.8);
    EXPECT_EQ(settings.x0, 0.95);
    EXPECT_EQ(settings.pointsToPlot, 50);
    EXPECT_FALSE(settings.sound);
    EXPECT_FALSE(settings.saveData);
    EXPECT_TRUE(settings.settingsChanged);
    EXPECT_EQ(settings.beta, 0);  // untouched
    EXPECT_TRUE(showsText(50, 70, "Logistic", 15));
    EXPECT_EQ(calctest::starAt(260), "lit");
}

// ---- Help screen ----

TEST(HelpScreen, RowsInBothLanguages) {
    struct Row {
        int y;
        std::string_view label;  // empty: none
        std::string_view text;
        int textColour;
    };
    const std::vector<Row> english = {
        {40, "", "MAIN MENU:", 11},
        {60, "A :", "  Information about Orvane", 15},
        {130, "", "SETTINGS MENU:", 11},
        {185, "A :", "  Change the parameter α of the 1D map"_cp, 15},
        {200, "R :", "  Change the parameter ß of the 1D map"_cp, 15},
        {260, "B :", "  After a transient time, a number of points is plotted as a", 15},
        {275, "", "  function of the parameter", 15},
        {305, "F :", "  x(t+1) versus x(t)", 15},
        {350, "E :", "  Evolve the system step by step, showing each iteration", 15},
        {410, "Z :", "  Select a specific region to zoom in/out", 15},
    };
    const std::vector<Row> portuguese = {
        {40, "", "MENU PRINCIPAL:", 11},
        {75, "C :", "  Começa os cálculos"_cp, 15},
        {130, "", "MENU:", 11},
        {185, "E :", "  Muda o parâmetro α do mapa 1D"_cp, 15},
        {200, "", "  Muda o parâmetro ß do mapa 1D"_cp, 15},
        {230, "U :", "  Esta tela", 15},
        {305, "R :", "  x(t+1) contra x(t)", 15},
        {335, "L :", "  Traça linhas conectando os pontos (exceto para diagramas de bifurcaçao)"_cp, 15},
        {350, "A :", "  Evolui o sistema passo a passo, mostrando cada iteraçao"_cp, 15},
    };
    struct Language {
        std::vector<std::string> args;
        std::string keys;
        const std::vector<Row>& rows;
        std::string_view footer;
    };
    const Language languages[] = {
        {{}, "sm6h", english, "Press any key to go back ..."},
        {{"p"}, "cu", portuguese, "Aperte qualquer tecla para retornar ..."},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.keys);
        run(language.keys, language.args);
        EXPECT_TRUE(showsText(260, 10, "ORVANE HELP", 14, graph::TriplexFont, 1));
        for (const Row& row : language.rows) {
            EXPECT_TRUE(showsText(20, row.y, row.text, row.textColour)) << row.y;
            // No key label: nothing left of the text (a description starts with two blanks).
            if (row.label.empty()) EXPECT_EQ(calctest::inkIn(10, row.y, row.textColour == 11 ? 19 : 35, row.y + 7), 0) << row.y;
            else EXPECT_TRUE(showsText(10, row.y, row.label, 14)) << row.y;
        }
        EXPECT_TRUE(showsText(190, 450, language.footer, 10));
        EXPECT_EQ(platform::video().backgroundColour, graph::DarkGray);
        EXPECT_EQ(test::countPixels(0, 0, 639, 0, graph::LightGray), 640);
    }
}

// Any key brings back the calculation screen with an empty plot area.
TEST(HelpScreen, ReturnsToTheCalculationScreen) {
    for (const char* keys : {"sth ", "sth<Esc>"}) {
        SCOPED_TRACE(keys);
        run(keys);
        EXPECT_EQ(platform::video().backgroundColour, graph::Black);
        EXPECT_TRUE(showsText(115, 110, "3.800", 15));
        EXPECT_EQ(calctest::starAt(280), "lit");
        EXPECT_EQ(calctest::inkIn(163, 20, 638, 466), 0);
        EXPECT_TRUE(graph::getViewSettings().x1 == 0 && graph::getViewSettings().x2 == 639);
    }
}

// The help and About screens take one key byte: the scan code of an extended key is
// read by whatever reads next, as a key of its own.
TEST(HelpScreen, AndAboutLeaveTheScanCodeOfAnExtendedKey) {
    // F1 (scan code 59, ';') goes on into the manual, on the text screen.
    run("sth<F1>");
    EXPECT_FALSE(platform::video().graphicsMode);
    // Ctrl+Right (scan code 116, 't') selects the time evolution.
    run("sh<Ctrl-Right>");
    EXPECT_EQ(settings.plotMode, PlotMode::timeEvolution);
    EXPECT_EQ(calctest::starAt(280), "lit");
    // Alt+F10 (scan code 113, 'q') on the About screen quits at the main menu.
    EXPECT_EQ(test::runProgram("a<Alt-F10>"), 0);
    EXPECT_FALSE(platform::video().graphicsMode);
}

// ---- About screen ----

TEST(AboutScreen, BothLanguages) {
    struct Case {
        std::vector<std::string> args;
        std::string keys;
        std::string_view usage, switchLine, footer;
    };
    const Case cases[] = {
        {{}, "a", "USAGE: ORVANe [p]", "Switch: p - messages in portuguese  (default is english)",
         "Press any key to return to the main menu ..."},
        {{"p"}, "s", "USO: ORVANe [p]", "Opçao: p - mensagens em português  (default é inglês)"_cp,
         "Aperte qualquer tecla para continuar ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        run(c.keys, c.args);
        EXPECT_TRUE(showsText(135, 10, "ORVANE  V", 14, graph::TriplexFont, 4));
        EXPECT_TRUE(showsText(300, 10, "0.54", 14, graph::TriplexFont, 4));
        EXPECT_TRUE(showsText(30, 300, c.usage, 15));
        EXPECT_TRUE(showsText(30, 320, c.switchLine, 15));
        EXPECT_TRUE(showsText(150, 400, c.footer, 10));
        EXPECT_TRUE(showsText(180, 220, "ORVANE project", 15));
        EXPECT_TRUE(showsText(180, 260, "orvane@example.org", 15));
        // Seven lines of description and distribution terms above the invitation to write.
        int descriptionLines = 0;
        for (int y = 60; y < 170; y += 10) descriptionLines += calctest::inkIn(30, y, 30 + 73 * 8, y + 7) > 0;
        EXPECT_EQ(descriptionLines, 7);
        // The text lines keep inside the frame; the frame is white, the background grey.
        EXPECT_EQ(calctest::inkIn(30 + 73 * 8, 60, 638, 478), 0);
        EXPECT_EQ(test::countPixels(0, 479, 639, 479, 15), 640);
        EXPECT_EQ(platform::video().backgroundColour, graph::DarkGray);
    }
    // Any key goes back to the main menu, which is drawn again.
    run("a ");
    EXPECT_EQ(test::pixel(400, 20), graph::LightGray);
    EXPECT_EQ(platform::video().backgroundColour, graph::DarkGray);
}

}  // namespace
