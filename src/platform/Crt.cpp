// The text console, key queue, speaker and clock over the machine's text plane and
// backend. The console writes straight into the cells; only BEL, BS, LF and CR act
// as controls, every other byte shows its CP437 glyph.
#include "platform/Crt.h"

#include <algorithm>
#include <string>

#include "platform/Machine.h"
#include "platform/Signals.h"
#include "runtime/NumberText.h"

namespace crt {

// Shared with the inline keyPressed in Crt.h, so every change to the key queue here also refreshes
// queued, or keyPressed would answer from a stale count.
KeyPoll keyPoll;

namespace {
using platform::machine;

VideoMemory& video() noexcept { return machine().video; }

// Cells outside the 80×25 screen are ignored. A cell holds the character in its low byte and the
// attribute in its high byte: 'A' (0x41) with attribute 0x1F is stored as 0x1F41.
void putCell(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
    if (row < 1 || row > VideoMemory::textRows || column < 1 || column > VideoMemory::textColumns) return;
    video().cells[(row - 1) * VideoMemory::textColumns + (column - 1)] =
        static_cast<std::uint16_t>(ch | (attribute << 8));
}

// Moves every row up one. The last row is then filled with blanks in the current attribute.
void scrollUp() {
    auto& cells = video().cells;
    std::copy(cells.begin() + VideoMemory::textColumns, cells.end(), cells.begin());
    const std::uint16_t blank = static_cast<std::uint16_t>(' ' | (machine().console.attribute << 8));
    std::fill(cells.end() - VideoMemory::textColumns, cells.end(), blank);
}

void newLine() {
    VideoMemory& v = video();
    v.cursorColumn = 1;
    if (++v.cursorRow > VideoMemory::textRows) {
        scrollUp();
        v.cursorRow = VideoMemory::textRows;
    }
}
}  // namespace

// An out-of-range position leaves the cursor where it was.
void gotoXY(int column, int row) {
    if (column < 1 || column > VideoMemory::textColumns || row < 1 || row > VideoMemory::textRows) return;
    video().cursorColumn = column;
    video().cursorRow = row;
}
int whereX() { return video().cursorColumn; }
int whereY() { return video().cursorRow; }

// Keeps the background bits 4–6 and takes the foreground bits 0–3 and the blink bit 7 from colour.
// For example, attribute 0x17 with textColor(14) becomes 0x1E.
void textColor(int colour) {
    auto& a = machine().console.attribute;
    a = static_cast<std::uint8_t>((a & 0x70) | (colour & 0x8F));
}
// Keeps foreground and blink, and puts colour & 7 into bits 4–6, so textBackground(9) gives
// background 1.
void textBackground(int colour) {
    auto& a = machine().console.attribute;
    a = static_cast<std::uint8_t>((a & 0x8F) | ((colour & 7) << 4));
}
std::uint8_t textAttr() { return machine().console.attribute; }

void clrScr() {
    const std::uint16_t blank = static_cast<std::uint16_t>(' ' | (machine().console.attribute << 8));
    video().cells.fill(blank);
    video().cursorRow = video().cursorColumn = 1;
}

void clrEol() {
    for (int c = video().cursorColumn; c <= VideoMemory::textColumns; ++c)
        putCell(video().cursorRow, c, ' ', machine().console.attribute);
}

// BEL makes no sound. LF moves down without returning to column 1, and CR only returns. A
// character written in column 80 wraps to the next line, scrolling at the bottom.
void write(std::string_view text) {
    VideoMemory& v = video();
    for (unsigned char ch : text) {
        switch (ch) {
            case 7: break;
            case 8:
                if (v.cursorColumn > 1) --v.cursorColumn;
                break;
            case 10:
                if (++v.cursorRow > VideoMemory::textRows) {
                    scrollUp();
                    v.cursorRow = VideoMemory::textRows;
                }
                break;
            case 13: v.cursorColumn = 1; break;
            default:
                putCell(v.cursorRow, v.cursorColumn, ch, machine().console.attribute);
                if (++v.cursorColumn > VideoMemory::textColumns) newLine();
        }
    }
}

void write(long long value, int width) { write(integerText(value, width)); }

void writeLn(std::string_view text) {
    write(text);
    newLine();
}

void setCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    putCell(row, column, character, attribute);
}

// Gives 0 for a position outside the screen.
std::uint16_t getCell(int row, int column) {
    if (row < 1 || row > VideoMemory::textRows || column < 1 || column > VideoMemory::textColumns) return 0;
    return video().cells[(row - 1) * VideoMemory::textColumns + (column - 1)];
}

void hideCursor() { video().cursorVisible = false; }

// The backend decides how many polls may pass before the next look at the device; with no backend
// it is 1<<20. The countdown is kept at least 1, so the next keyPressed, which decrements first,
// can reach 0 and come back here.
bool keyPressedSlow() {
    auto& m = machine();
    platform::endIfSignalled();
    keyPoll.countdown = m.backend ? m.backend->poll(m.video) : 1 << 20;
    if (keyPoll.countdown < 1) keyPoll.countdown = 1;
    keyPoll.queued = static_cast<std::uint32_t>(m.keys.size());
    return keyPoll.queued != 0;
}

bool pollKeys() {
    if (--keyPoll.countdown > 0) return keyPoll.queued != 0;
    return keyPressedSlow();
}

// Polls that cannot reach the device are skipped in bulk. With countdown 5 and count 100: quiet =
// 4, leaving countdown 1 and done 4. Then the fifth poll reaches the device, so a key found there
// returns 5, as five keyPressed calls would. A key already queued returns 1.
std::int64_t pollsUntilKey(std::int64_t count) {
    for (std::int64_t done = 0; done < count;) {
        if (keyPoll.queued) return done + 1;
        const std::int64_t quiet = std::min(count - done, keyPoll.countdown - 1);
        if (quiet > 0) {
            keyPoll.countdown -= quiet;
            done += quiet;
            continue;
        }
        ++done;
        --keyPoll.countdown;
        if (keyPressedSlow()) return done;
    }
    return 0;
}

// A backend's wait can return with no key when a signal arrives, so the signal check runs before
// each wait.
void waitForKey() {
    auto& m = machine();
    // A backend's wait returns without a key when a signal asks the program to end.
    for (platform::endIfSignalled(); m.keys.empty(); platform::endIfSignalled()) m.backend->waitForInput(m.video);
    keyPoll.queued = static_cast<std::uint32_t>(m.keys.size());
}

std::uint8_t readKey() {
    waitForKey();
    auto& m = machine();
    std::uint8_t k = m.keys.front();
    m.keys.pop_front();
    keyPoll.queued = static_cast<std::uint32_t>(m.keys.size());
    return k;
}

std::size_t keysWaiting() { return machine().keys.size(); }

// Past the end this gives 0, the same byte that starts an extended key.
std::uint8_t peekKey(std::size_t position) {
    const auto& keys = machine().keys;
    return position < keys.size() ? keys[position] : 0;
}

void sound(int frequencyHz) {
    if (auto& b = machine().backend) b->setTone(frequencyHz >= 19 ? frequencyHz : 0);
}

void noSound() {
    if (auto& b = machine().backend) b->setTone(0);
}

// A zero or negative time skips the backend but still ends the program on a pending signal.
void delay(int milliseconds) {
    auto& m = machine();
    if (milliseconds > 0 && m.backend) m.backend->delay(m.video, milliseconds);
    platform::endIfSignalled();
}

void showScreen() {
    auto& m = machine();
    if (m.backend) m.backend->present(m.video);
}

}  // namespace crt
