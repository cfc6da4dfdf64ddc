#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "manual/Manual.h"
#include "platform/Backend.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/KeyCodes.h"
#include "runtime/ProgramExit.h"
#include "support/Harness.h"

namespace {

std::string padded(std::string_view line) {
    std::string s(line);
    s.resize(80, ' ');
    return s;
}

// The whole manual as the export writes it.
std::string manualFile() {
    std::string s;
    for (int n = 1; n <= manualLineCount; ++n) s += std::string(manualLine(n)) + "\r\n";
    return s;
}

// ---- The text ----

TEST(ManualText, FixedLinesAsTheTableOfContentsGivesThem) {
    const std::string top = std::string(22, ' ') + "\xC9" + std::string(29, '\xCD') + "\xBB ";
    const std::string middle = std::string(22, ' ') + "\xBA    Orvane V0.54  Jan  1996  \xBA";
    const std::string bottom = std::string(22, ' ') + "\xC8" + std::string(29, '\xCD') + "\xBC";
    const std::vector<std::pair<int, std::string>> fixed = {
        {1, top}, {2, middle}, {3, bottom}, {4, ""}, {5, "  CONTENTS:"}, {6, ""},
        {7, "  1. Introduction: What is Orvane? "}, {8, "  2. What is chaos?"},
        {9, "  3. Bifurcation Diagrams"}, {10, "  4. Lyapunov Exponents"}, {11, "  5. Time Evolution"},
        {12, "  6. Web Diagram (or First Return Map)"}, {13, "  7. Fourier Transform"},
        {14, "  8. Fractals"}, {15, "  9. Bibliography"}, {16, " 10. Distribution policy and credits"},
        {17, ""},
    };
    for (const auto& [n, text] : fixed) EXPECT_EQ(manualLine(n), text) << "line " << n;
    EXPECT_EQ(manualLine(0), "");
    EXPECT_EQ(manualLine(179), "");
}

// Command letters act in lower case only, so the manual names them as they are typed:
// "(key b)", "(x)", "see d", "with s", "o plays", never a capital.
TEST(ManualText, NamesCommandKeysAsTheyAreTyped) {
    const std::regex capitalKey(R"((\(|key |see )[A-Z][),; ]|with [A-Z] [a-z]|(^ *|[.,;] )[A-Z] [a-z]+s )");
    for (int n = 1; n <= manualLineCount; ++n) {
        const std::string line(manualLine(n));
        EXPECT_FALSE(std::regex_search(line, capitalKey)) << "line " << n << ": " << line;
    }
}

// Each chapter starts on its line with its heading, underlined by upper half blocks.
TEST(ManualText, ChapterHeadingsOnTheirLines) {
    const std::vector<std::pair<int, std::string>> headings = {
        {18, "1. INTRODUCTION: What is Orvane?  "}, {36, "2. What is chaos?   "},
        {65, "3. Bifurcation Diagrams"},            {79, "4. Lyapunov Exponents"},
        {89, "5. Time Evolution"},                  {97, "6. First Return Map"},
        {105, "7. Fourier Transform"},              {117, "8. Fractals"},
        {126, "9. Bibliography   "},                {139, "10. Distribution policy and credits"},
    };
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const auto& [n, text] = headings[i];
        EXPECT_EQ(manualLine(n), text);
        const std::string_view underline = manualLine(n + 1);
        const std::size_t indent = n == 139 ? 4 : 3;
        EXPECT_EQ(underline.substr(0, indent), std::string(indent, ' ')) << "line " << n + 1;
        ASSERT_GT(underline.size(), indent) << "line " << n + 1;
        EXPECT_EQ(underline.find_first_not_of('\xDF', indent), std::string_view::npos) << "line " << n + 1;
        // Body lines up to the next heading: indented by one or two blanks.
        const int end = i + 1 < headings.size() ? headings[i + 1].first : manualLineCount + 1;
        for (int b = n + 2; b < end; ++b) {
            const std::string_view body = manualLine(b);
            if (body.empty()) continue;
            const std::size_t lead = body.find_first_not_of(' ');
            EXPECT_TRUE(lead == 1 || lead == 2) << "line " << b << ": " << body;
        }
    }
}

// ---- The viewer, on the headless machine ----

class ManualViewer : public ::testing::Test {
protected:
    // Opens the viewer in text mode with the key script (which must end with Esc).
    void view(const std::string& script) {
        test::startMachine(script);
        graph::restoreCrtMode();
        crt::hideCursor();
        try {
            showManual();
        } catch (const ProgramExit& e) {
            FAIL() << "the viewer waited for a key after the script ended (exit " << e.code << ")";
        }
    }
    void TearDown() override { test::stopMachine(); }

    void expectPage(int topLine, int percent) {
        for (int row = 2; row <= 24; ++row)
            ASSERT_EQ(test::textRow(row), padded(manualLine(topLine + row - 2))) << "row " << row;
        char expected[4];
        std::snprintf(expected, sizeof expected, "%3d", percent);
        EXPECT_EQ(test::textRow(25).substr(74, 3), expected);
    }
};

TEST_F(ManualViewer, FirstPageWithItsFrameLines) {
    view("<Esc>");
    expectPage(1, 12);
    EXPECT_EQ(test::textRow(1), padded(std::string(24, ' ') + "On-line help for ORVANE"));
    EXPECT_EQ(test::textRow(25),
              padded(" Commands: \x18 \x19 PgUp PgDn Home End Esc         File").substr(0, 74) + " 12 %" + " ");
    EXPECT_EQ(test::textAttribute(1, 25), 0x70);   // "On-line help for" black on grey
    EXPECT_EQ(test::textAttribute(1, 42), 0x74);   // " ORVANE" red on grey
    EXPECT_EQ(test::textAttribute(25, 2), 0x70);
    EXPECT_EQ(test::textAttribute(25, 47), 0x74);  // the F of File
    EXPECT_EQ(test::textAttribute(25, 48), 0x70);
    EXPECT_EQ(test::textAttribute(25, 76), 0x74);  // the percentage
    EXPECT_EQ(test::textAttribute(25, 79), 0x70);
    EXPECT_EQ(test::textAttribute(2, 1), 0x1F);    // the page: white on blue
    EXPECT_EQ(test::textAttribute(24, 80), 0x1F);
}

struct Paging {
    std::string keys;
    int topLine;
    int percent;
};

TEST_F(ManualViewer, PagingArithmetic) {
    auto times = [](const std::string& k, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += k;
        return s;
    };
    const std::vector<Paging> cases = {
        {"<End>", 156, 100},
        {"<PgDn>", 24, 25},
        {"<PgDn><PgDn>", 47, 38},
        {"<End><Up>", 155, 99},
        {"<End>" + times("<Up>", 22) + "<PgDn>", 156, 100},   // from 134
        {"<End>" + times("<Up>", 23) + "<PgDn>", 156, 100},   // from 133: 156 is not passed
        {times("<Down>", 22) + "<PgUp>", 1, 12},              // from 23
        {times("<Down>", 23) + "<PgUp>", 1, 12},              // from 24
        {times("<Down>", 24) + "<PgUp>", 2, 13},              // from 25
        {times("<PgDn>", 7), 156, 100},
        {"<PgDn><PgDn><Home>", 1, 12},
        {"<Up><PgUp><Home>", 1, 12},
        {"<End><Down><PgDn><End>", 156, 100},
        {"<Down>", 2, 13},
        {"xF1 <Enter>", 1, 12},  // keys without a meaning
    };
    for (const Paging& c : cases) {
        SCOPED_TRACE(c.keys);
        test::TempDir dir;  // "F" exports
        view(c.keys + "<Esc>");
        expectPage(c.topLine, c.percent);
    }
}

// ---- Redrawing, seen from between the keys ----

// A backend that runs a step of the test before each key it delivers, so that the test
// can mark the screen and see whether the viewer drew over the mark.
class SteppedBackend : public Backend {
public:
    struct Step {
        std::function<void()> before;
        std::vector<std::uint8_t> bytes;
    };
    explicit SteppedBackend(std::deque<Step> steps) : steps_(std::move(steps)) {}
    void present(const VideoMemory&) override {}
    std::int64_t poll(const VideoMemory&) override { return 1 << 20; }
    void waitForInput(const VideoMemory&) override {
        if (steps_.empty()) throw ProgramExit{66};
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (step.before) step.before();
        for (std::uint8_t b : step.bytes) platform::pushKey(b);
    }
    void setTone(int) override {}
    void delay(const VideoMemory&, int) override {}

private:
    std::deque<Step> steps_;
};

constexpr std::uint8_t markChar = '#';
void mark() { crt::setCell(10, 80, markChar, 0x4E); }
bool marked() { return (crt::getCell(10, 80) & 0xFF) == markChar; }

std::vector<std::uint8_t> extended(std::uint8_t scanCode) { return {0, scanCode}; }

class ManualRedraw : public ::testing::Test {
protected:
    void run(std::deque<SteppedBackend::Step> steps) {
        platform::start(std::make_unique<SteppedBackend>(std::move(steps)));
        try {
            showManual();
        } catch (const ProgramExit& e) {
            FAIL() << "the viewer asked for more keys than given (exit " << e.code << ")";
        }
    }
    void TearDown() override { platform::stop(); }
    test::TempDir dir;
};

// Keys that leave topLine where it is draw nothing; the others redraw the page.
TEST_F(ManualRedraw, OnlyAChangeOfTopLineRedraws) {
    std::vector<std::pair<std::vector<std::uint8_t>, bool>> presses = {
        {extended(key::Up), false},   {extended(key::PgUp), false}, {extended(key::Home), false},
        {{'x'}, false},               {extended(key::F1), false},   {extended(key::Down), true},
        {extended(key::End), true},   {extended(key::Down), false}, {extended(key::PgDn), false},
        {extended(key::End), false},  {extended(key::Home), true},
    };
    std::vector<std::string> failures;
    std::deque<SteppedBackend::Step> steps;
    steps.push_back({nullptr, {}});
    for (std::size_t i = 0; i < presses.size(); ++i) {
        steps.push_back({[&, i] {
                             if (i > 0 && marked() == presses[i - 1].second)
                                 failures.push_back("press " + std::to_string(i - 1));
                             mark();
                         },
                         presses[i].first});
    }
    steps.push_back({[&] {
                         if (marked() == presses.back().second) failures.push_back("the last press");
                     },
                     {key::Esc}});
    run(std::move(steps));
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// ---- Export ----

TEST_F(ManualRedraw, ExportWithoutAFileWritesAtOnceAndRedraws) {
    bool redrawn = false;
    run({{nullptr, extended(key::PgDn)},
         {mark, {'f'}},
         {[&] { redrawn = !marked(); }, {key::Esc}}});
    EXPECT_TRUE(redrawn);
    const std::string bytes = dir.read("orvane.doc");
    EXPECT_EQ(bytes, manualFile());
    // 178 lines, each ended by CR LF, at most 79 characters, no end-of-file mark.
    int lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        ++lines;
        EXPECT_LE(end - start, 79u) << "line " << lines;
        EXPECT_EQ(bytes.substr(start, end - start).find_first_of("\r\n\x1A"), std::string::npos);
    }
    EXPECT_EQ(lines, 178);
    EXPECT_EQ(start, bytes.size());
    EXPECT_EQ(bytes.substr(0, 24), std::string(22, ' ') + "\xC9\xCD");
    // The upper-case F exports too, and the page stays where it was.
    std::filesystem::remove(dir.path() / "orvane.doc");
    test::startMachine("F<Esc>");
    graph::restoreCrtMode();
    showManual();
    EXPECT_EQ(dir.read("orvane.doc"), manualFile());
}

struct Answer {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool overwrites;
};

// With "orvane.doc" present, the question; only a lower-case y overwrites, and the page
// is drawn again whatever the answer.
TEST_F(ManualRedraw, OverwriteQuestion) {
    const std::vector<Answer> answers = {
        {"y", {'y'}, true},
        {"n", {'n'}, false},
        {"Y", {'Y'}, false},
        {"Enter", {key::Enter}, false},
        {"Alt+2, scan code 'y'", extended(121), false},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        { std::ofstream(dir.path() / "orvane.doc", std::ios::binary) << "old"; }
        std::string question;
        int questionAttribute = 0;
        bool redrawn = false;
        std::string page;
        run({{nullptr, {}},
             {mark, {'F'}},
             {[&] {
                  question = test::textRow(25);
                  questionAttribute = test::textAttribute(25, 1);
              },
              a.bytes},
             {[&] {
                  redrawn = !marked();
                  page = test::textRow(25);
              },
              {key::Esc}}});
        EXPECT_EQ(question, padded("File already exist! Overwrite (Y/N)?"));
        EXPECT_EQ(questionAttribute, 0x70);  // black on grey
        EXPECT_TRUE(redrawn);
        EXPECT_EQ(page.substr(0, 11), " Commands: ");
        EXPECT_EQ(dir.read("orvane.doc"), a.overwrites ? manualFile() : "old");
    }
}

// Anything of the name is asked about, not only an ordinary file: a FIFO (which the
// export would otherwise replace without a word) and a link, even one that leads
// nowhere. y replaces the name itself with the manual; a link's target stays as it was.
TEST_F(ManualRedraw, AnythingNamedOrvaneDocIsAskedAbout) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
    } cases[] = {
        {"FIFO", [] { mkfifo("orvane.doc", 0644); }, [] { return fs::is_fifo(fs::symlink_status("orvane.doc")); }},
        {"link to nothing", [] { fs::create_symlink("missing.txt", "orvane.doc"); },
         [] { return fs::is_symlink(fs::symlink_status("orvane.doc")) && !fs::exists("missing.txt"); }},
        {"link to a file",
         [] {
             std::ofstream("target.txt") << "kept";
             fs::create_symlink("target.txt", "orvane.doc");
         },
         [] { return fs::is_symlink(fs::symlink_status("orvane.doc")); }},
    };
    for (const Case& c : cases) {
        for (const char answer : {'n', 'y'}) {
            SCOPED_TRACE(std::string(c.name) + ", answer " + answer);
            test::TempDir caseDir;
            c.make();
            EXPECT_EQ(test::runProgram(std::string("<Enter><F1>F<text:asked.txt>") + answer + "<Esc><Esc>q"), 0);
            EXPECT_NE(caseDir.read("asked.txt").find("File already exist! Overwrite (Y/N)?"), std::string::npos);
            if (answer == 'n') {
                EXPECT_TRUE(c.unchanged());
            } else {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("orvane.doc")));
                EXPECT_EQ(caseDir.read("orvane.doc"), manualFile());
            }
            if (fs::exists("target.txt")) EXPECT_EQ(caseDir.read("target.txt"), "kept");
        }
    }
}

// F1 on the calculation screen opens the viewer in text mode; Esc goes back to the
// redrawn calculation screen, in either language.
TEST_F(ManualRedraw, OpenedWithF1FromTheCalculationScreen) {
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "Portuguese");
        std::filesystem::remove(dir.path() / "orvane.doc");
        const std::vector<std::string> args = english ? std::vector<std::string>{} : std::vector<std::string>{"p"};
        const std::string quitMenu = english ? "q" : "v";
        EXPECT_EQ(test::runProgram("<Enter><F1><End>f<text:manual.txt><Esc><Esc>" + quitMenu, args), 0);
        EXPECT_EQ(dir.read("orvane.doc"), manualFile());
        // The last page was on the text screen when the viewer waited for Esc.
        const std::string shot = dir.read("manual.txt");
        EXPECT_NE(shot.find("Thank you for using ORVANE."), std::string::npos);
        EXPECT_NE(shot.find("100 %"), std::string::npos);
    }
}

}  // namespace
