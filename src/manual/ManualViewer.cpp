// The manual viewer: 23 lines of the manual at a time between two frame lines on the
// text screen, moved with the cursor and paging keys, and the export of the whole text
// to "orvane.doc" on F.
#include <cstdint>
#include <string_view>

#include "manual/Manual.h"
#include "platform/Crt.h"
#include "platform/Files.h"
#include "platform/KeyCodes.h"
#include "platform/Pointer.h"
#include "runtime/Cp437.h"

namespace {

constexpr int pageRows = 23;  // rows 2 to 24
constexpr int lastTopLine = manualLineCount - pageRows + 1;
constexpr const char* exportName = "orvane.doc";

enum Colour { Black = 0, Blue = 1, Red = 4, LightGray = 7, White = 15 };

// The manual writer: line n and a line end, on the screen at the cursor in the current
// attributes, or into the export file with CR LF. Numbers outside the manual write
// nothing.
void writeLineToScreen(int number) {
    if (number < 1 || number > manualLineCount) return;
    crt::writeLn(manualLine(number));
}

void writeLineToFile(files::OutputFile& file, int number) {
    if (number < 1 || number > manualLineCount) return;
    file.write(manualLine(number));
    file.write("\r\n");
}

// The command line along the bottom, piece by piece: its text, colour and the key a tap
// on it types.
struct CommandPiece {
    std::string_view text;
    Colour colour;
    pointer::KeyStroke key;
};
using pointer::KeyStroke;
constexpr int commandColumn = 2, commandRow = 25;
constexpr CommandPiece commandPieces[] = {
    {"Commands: ", Black, {}},
    {"↑"_cp, Black, KeyStroke::extended(key::Up)},
    {" ", Black, {}},
    {"↓"_cp, Black, KeyStroke::extended(key::Down)},
    {" ", Black, {}},
    {"PgUp", Black, KeyStroke::extended(key::PgUp)},
    {" ", Black, {}},
    {"PgDn", Black, KeyStroke::extended(key::PgDn)},
    {" ", Black, {}},
    {"Home", Black, KeyStroke::extended(key::Home)},
    {" ", Black, {}},
    {"End", Black, KeyStroke::extended(key::End)},
    {" ", Black, {}},
    {"Esc", Black, KeyStroke::plain(key::Esc)},
    {"         ", Red, {}},
    {"F", Red, KeyStroke::plain('F')},
    {"ile", Black, KeyStroke::plain('F')},
};

// The manual's pointer: the command line's keys, the wheel and a swipe scroll by lines.
pointer::Layout manualLayout() {
    pointer::Layout layout;
    int column = commandColumn;
    for (const CommandPiece& piece : commandPieces) {
        const int width = static_cast<int>(piece.text.size());
        if (!piece.key.none())
            layout.targets.push_back({pointer::textCellArea(commandRow, column, column + width - 1), piece.key});
        column += width;
    }
    layout.wheelUp = KeyStroke::extended(key::Up);
    layout.wheelDown = KeyStroke::extended(key::Down);
    layout.wheelRepeat = 3;
    layout.swipeUp = KeyStroke::extended(key::Down);  // the text follows the finger
    layout.swipeDown = KeyStroke::extended(key::Up);
    layout.swipeStepPx = 16;                          // one text row
    return layout;
}

void drawFrameLines() {
    crt::textBackground(LightGray);
    crt::gotoXY(1, 1);
    crt::clrEol();
    crt::gotoXY(25, 1);
    crt::textColor(Black);
    crt::write("On-line help for"_cp);
    crt::textColor(Red);
    crt::write(" ORVANE"_cp);

    crt::gotoXY(1, 25);
    crt::clrEol();
    crt::gotoXY(commandColumn, commandRow);
    for (const CommandPiece& piece : commandPieces) {
        crt::textColor(piece.colour);
        crt::write(piece.text);
    }
    crt::gotoXY(79, 25);
    crt::write("%"_cp);
}

int percentage(int topLine) {
    double shown = static_cast<double>(topLine + pageRows - 1) / manualLineCount * 100;
    int percent = static_cast<int>(shown);
    return percent > 100 ? 100 : percent;
}

void drawPage(int topLine) {
    crt::textBackground(Blue);
    crt::textColor(White);
    int number = topLine;
    for (int row = 2; row <= 24; ++row) {
        crt::gotoXY(1, row);
        crt::clrEol();
        if (number <= manualLineCount) writeLineToScreen(number++);
    }
    crt::textBackground(LightGray);
    crt::textColor(Red);
    crt::gotoXY(75, 25);
    crt::write(percentage(topLine), 3);
}

// Writes the manual to "orvane.doc", after asking before anything of that name (a file,
// a FIFO, a link even to nothing) is replaced:
// only a lower-case y replaces it.
void exportManual() {
    if (files::nameTaken(exportName)) {
        crt::textBackground(LightGray);
        crt::gotoXY(1, 25);
        crt::clrEol();
        crt::textColor(Black);
        crt::write("File already exist! Overwrite (Y/N)?"_cp);
        // "Overwrite (Y" answers y; "/N)?" and anywhere else, no.
        pointer::Layout question;
        question.targets = {{pointer::textCellArea(25, 21, 32), KeyStroke::plain('y')},
                            {pointer::textCellArea(25, 33, 36), KeyStroke::plain('n')}};
        question.elsewhere = KeyStroke::plain('n');
        const pointer::Screen screen(std::move(question));
        std::uint8_t answer = crt::readKey();
        if (answer == 0) crt::readKey();  // an extended key is a whole key, and not y
        if (answer != 'y') return;
    }
    // The old file stays whole until the new one is complete.
    files::OutputFile file;
    file.createReplacement(exportName);
    for (int number = 1; number <= manualLineCount; ++number) writeLineToFile(file, number);
    file.close();
}

// The new top line for a scan code, clamped to the pages that exist.
int moved(int topLine, std::uint8_t scanCode) {
    switch (scanCode) {
        case key::Up: return topLine > 1 ? topLine - 1 : topLine;
        case key::Down: return topLine < lastTopLine ? topLine + 1 : topLine;
        case key::PgUp:
            if (topLine > pageRows) return topLine - pageRows;
            return 1;
        case key::PgDn:
            if (topLine + pageRows < lastTopLine) return topLine + pageRows;
            return lastTopLine;
        case key::Home: return 1;
        case key::End: return lastTopLine;
        default: return topLine;
    }
}

}  // namespace

void showManual() {
    int topLine = 1;
    crt::textBackground(Blue);
    crt::textColor(White);
    crt::clrScr();
    drawFrameLines();
    drawPage(topLine);
    const pointer::Screen screen(manualLayout());
    for (;;) {
        std::uint8_t code = crt::readKey();
        if (code == 0) {
            int next = moved(topLine, crt::readKey());
            if (next != topLine) {
                topLine = next;
                drawPage(topLine);
            }
        } else if (code == 'F' || code == 'f') {
            exportManual();
            drawFrameLines();
            drawPage(topLine);
        } else if (code == key::Esc) {
            return;
        }
    }
}
