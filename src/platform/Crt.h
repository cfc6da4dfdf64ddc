#pragma once
// The text console, keyboard, speaker and clock, after the classic CRT unit.
// Rows and columns count from 1. Keys are DOS key bytes: an extended key arrives as 0
// followed by its scan code (see KeyCodes.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crt {

// Text console: cursor, current attribute, clearing and writing.
void gotoXY(int column, int row);
int whereX();
int whereY();
void textColor(int colour);       // 0..15
void textBackground(int colour);  // 0..7
std::uint8_t textAttr();
void clrScr();
void clrEol();
void write(std::string_view text);  // CP437 bytes; wraps at column 80, scrolls below row 25
void write(long long value, int width = 0);
void writeLn(std::string_view text = {});
// Direct cell access (the colour text screen memory).
void setCell(int row, int column, std::uint8_t character, std::uint8_t attribute);
std::uint16_t getCell(int row, int column);
void hideCursor();

// Keyboard. keyPressed never waits and costs a few nanoseconds when nothing is
// waiting: the device itself is looked at only every so many calls.
struct KeyPoll {
    std::int64_t countdown = 0;  // calls left before the device is looked at again
    std::uint32_t queued = 0;    // key bytes waiting
};
extern KeyPoll keyPoll;
bool keyPressedSlow();
inline bool keyPressed() {
    if (keyPoll.queued) return true;
    if (--keyPoll.countdown > 0) return false;
    return keyPressedSlow();
}
// A poll that goes on looking at the device while keys are waiting (keyPressed stops
// looking once one waits), for loops that leave the waiting keys unread: whether any
// key is waiting.
bool pollKeys();
// Up to count polls, each exactly as keyPressed, stopping at the first that finds a key
// waiting: its number (1 .. count), or 0 when none did. The polls that only count down
// cost nothing each.
std::int64_t pollsUntilKey(std::int64_t count);
std::uint8_t readKey();  // waits for a key byte and removes it
// Looking at the waiting key bytes without taking them: how many are waiting, and the
// one at a position (0 is the byte readKey would return next; position < keysWaiting).
std::size_t keysWaiting();
std::uint8_t peekKey(std::size_t position = 0);
void waitForKey();       // waits until a key byte is waiting, without removing it

// Speaker and clock.
void sound(int frequencyHz);  // below 19 Hz: silence
void noSound();
void delay(int milliseconds);
// Shows the screen now, before a step that keeps the program busy without polling the
// keyboard (the window is otherwise brought up to date when the program waits, and now
// and then while it polls).
void showScreen();

}  // namespace crt
