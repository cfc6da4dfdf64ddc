// Pointer input turned into keys through the layout of the screen now shown.
#include "platform/Pointer.h"

#include <cstdlib>

#include "platform/Backend.h"

namespace pointer {

namespace {

constexpr int tapSlopPx = 6;          // a press that moves less is still a tap
constexpr int doubleTapDistancePx = 24;
constexpr std::int64_t doubleTapMs = 500;

struct State {
    std::vector<Layout> screens;
    bool down = false;
    bool dragging = false;
    int pressX = 0, pressY = 0;
    int swipeFromY = 0;  // where the last swipe step was counted from
    bool tapped = false; // the previous tap, for a double tap
    int tapX = 0, tapY = 0;
    std::int64_t tapMs = 0;
};

State& state() {
    static State s;
    return s;
}

const Layout& emptyLayout() {
    static const Layout empty;
    return empty;
}

bool swipes(const Layout& l) { return !l.swipeUp.none() || !l.swipeDown.none(); }

const Target* targetAt(const Layout& l, int x, int y) {
    for (const Target& t : l.targets)
        if (t.area.contains(x, y)) return &t;
    return nullptr;
}

void tap(int x, int y, std::int64_t timeMs) {
    State& s = state();
    const Layout& l = current();
    if (const Target* t = targetAt(l, x, y)) {
        type(t->key);
        s.tapped = false;
        return;
    }
    const bool second = s.tapped && timeMs - s.tapMs <= doubleTapMs && std::abs(x - s.tapX) <= doubleTapDistancePx &&
                        std::abs(y - s.tapY) <= doubleTapDistancePx;
    if (second && !l.doubleTap.none()) {
        type(l.doubleTap);
        s.tapped = false;
        return;
    }
    type(l.elsewhere);
    s.tapped = true;
    s.tapX = x;
    s.tapY = y;
    s.tapMs = timeMs;
}

}  // namespace

Screen::Screen(Layout layout) { state().screens.push_back(std::move(layout)); }
Screen::~Screen() {
    if (!state().screens.empty()) state().screens.pop_back();
}
void Screen::change(Layout layout) {
    if (!state().screens.empty()) state().screens.back() = std::move(layout);
}

Elsewhere::Elsewhere(KeyStroke key) {
    auto& screens = state().screens;
    opened_ = screens.empty();  // a calculation run on its own, as tests do
    if (opened_) screens.emplace_back();
    saved_ = screens.back().elsewhere;
    screens.back().elsewhere = key;
}
Elsewhere::~Elsewhere() {
    auto& screens = state().screens;
    if (screens.empty()) return;
    if (opened_) screens.pop_back();
    else screens.back().elsewhere = saved_;
}

const Layout& current() {
    const auto& screens = state().screens;
    return screens.empty() ? emptyLayout() : screens.back();
}

void type(KeyStroke key) {
    if (key.none()) return;
    if (key.byte) platform::pushKey(key.byte);
    else platform::pushExtendedKey(key.scanCode);
}

void press(int x, int y, std::int64_t) {
    State& s = state();
    s.down = true;
    s.dragging = false;
    s.pressX = x;
    s.pressY = y;
    s.swipeFromY = y;
}

void move(int x, int y) {
    State& s = state();
    if (!s.down) return;
    const Layout& l = current();
    if (!s.dragging && (std::abs(x - s.pressX) > tapSlopPx || std::abs(y - s.pressY) > tapSlopPx))
        s.dragging = swipes(l) || static_cast<bool>(l.drag);
    if (!s.dragging || !swipes(l) || l.swipeStepPx < 1) return;
    // The page follows the finger: each step up shows the next line.
    while (y <= s.swipeFromY - l.swipeStepPx) {
        type(l.swipeUp);
        s.swipeFromY -= l.swipeStepPx;
    }
    while (y >= s.swipeFromY + l.swipeStepPx) {
        type(l.swipeDown);
        s.swipeFromY += l.swipeStepPx;
    }
}

void release(int x, int y, std::int64_t timeMs) {
    State& s = state();
    if (!s.down) return;
    move(x, y);
    s.down = false;
    const Layout& l = current();
    if (!s.dragging) {
        // A press that slid is a tap where it began, unless it left what it pressed.
        const bool slid = std::abs(x - s.pressX) > tapSlopPx || std::abs(y - s.pressY) > tapSlopPx;
        if (!slid || targetAt(l, x, y) == targetAt(l, s.pressX, s.pressY)) tap(s.pressX, s.pressY, timeMs);
        return;
    }
    s.tapped = false;
    if (!swipes(l) && l.drag) {
        const auto handler = l.drag;  // the handler may change the layout
        handler(s.pressX, s.pressY, x, y);
    }
}

void wheel(int notches) {
    const Layout& l = current();
    const KeyStroke key = notches < 0 ? l.wheelUp : l.wheelDown;
    for (int n = std::abs(notches) * l.wheelRepeat; n > 0; --n) type(key);
}

void reset() {
    State& s = state();
    s.down = s.dragging = s.tapped = false;
}

}  // namespace pointer
