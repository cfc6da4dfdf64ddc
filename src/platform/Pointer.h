#pragma once
// Pointer input (mouse, touch, wheel) as keys. The program describes what the screen
// now shown offers (a Layout: targets with their keys, what a press elsewhere, the
// wheel, a swipe or a drag types); a backend reports what the pointer did, in 640x480
// screen coordinates whatever the scaling. What comes out are ordinary key bytes in
// the key queue, so nothing else in the program can tell a tap from a key.
//
// A tap (press and release within a few pixels) types the key of the target under the
// press, or the layout's key for a press elsewhere. A second tap soon after the first
// and close to it types the layout's double-tap key instead, when it has one. A drag
// scrolls (one key per swipe step) or goes to the layout's drag handler; on a screen
// with neither, a press that slides is still a tap unless it ends on another target
// than it began on (a finger that slides off a command cancels it).
#include <cstdint>
#include <functional>
#include <vector>

namespace pointer {

// One key as it goes into the queue: a plain byte, or 0 followed by a scan code.
struct KeyStroke {
    std::uint8_t byte = 0;
    std::uint8_t scanCode = 0;
    static constexpr KeyStroke plain(std::uint8_t b) { return {b, 0}; }
    static constexpr KeyStroke extended(std::uint8_t code) { return {0, code}; }
    constexpr bool none() const { return byte == 0 && scanCode == 0; }
    constexpr bool operator==(const KeyStroke&) const = default;
};

// A rectangle of screen pixels, edges included.
struct Area {
    int left = 0, top = 0, right = -1, bottom = -1;
    constexpr bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The area of a text of the 8x8 graphics font written at (x, y), grown by a few pixels
// all round so that a finger finds it.
constexpr Area graphicsTextArea(int x, int y, int characters) {
    return {x - 3, y - 5, x + 8 * characters + 2, y + 12};
}
// The area of text-screen cells: row and columns count from 1, as the console's do;
// the 80x25 cells of 8x16 pixels stand in the middle 400 rows.
constexpr Area textCellArea(int row, int firstColumn, int lastColumn) {
    return {(firstColumn - 1) * 8, 40 + (row - 1) * 16, lastColumn * 8 - 1, 40 + row * 16 - 1};
}

struct Target {
    Area area;
    KeyStroke key;
};

struct Layout {
    std::vector<Target> targets;  // the first one that holds the press wins
    KeyStroke elsewhere;          // a tap on no target (none: nothing)
    KeyStroke doubleTap;          // a quick second tap on no target (none: a tap again)
    KeyStroke wheelUp, wheelDown; // one wheel notch
    int wheelRepeat = 1;          // keys per notch
    KeyStroke swipeUp, swipeDown; // a finger moving up / down by swipeStepPx
    int swipeStepPx = 16;
    // A drag that is not a swipe: from the press to the release.
    std::function<void(int fromX, int fromY, int toX, int toY)> drag;
    // A number is being typed: a backend offers the device's keyboard for digits.
    bool numberEntry = false;
};

// A screen that waits for any key: a tap anywhere is Enter.
inline Layout anyKeyLayout() {
    Layout layout;
    layout.elsewhere = KeyStroke::plain(13);
    return layout;
}

// The layouts of the screens now open, innermost last: a screen opens its layout for
// as long as it waits for keys, and the one below comes back when it closes.
class Screen {
public:
    explicit Screen(Layout layout);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    void change(Layout layout);  // the same screen, redrawn with other targets
};

// What a tap elsewhere types while this lives, on the innermost screen (a run that
// pauses, for one). The previous key comes back when it ends.
class Elsewhere {
public:
    explicit Elsewhere(KeyStroke key);
    ~Elsewhere();
    Elsewhere(const Elsewhere&) = delete;
    Elsewhere& operator=(const Elsewhere&) = delete;

private:
    KeyStroke saved_;
    bool opened_ = false;  // no screen was open: this opened an empty one
};

// The layout a press now meets (an empty one when no screen has opened any).
const Layout& current();

// Pushes a key into the key queue (what a tap types).
void type(KeyStroke key);

// Backends: what the pointer did. Times in milliseconds of the backend's clock.
void press(int x, int y, std::int64_t timeMs);
void move(int x, int y);
void release(int x, int y, std::int64_t timeMs);
void wheel(int notches);  // positive: towards the user (down the page)
// Forgets a press in progress (the window lost the pointer) and the previous tap.
void reset();

}  // namespace pointer
