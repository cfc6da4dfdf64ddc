/*
 * Keeps one shared Machine, built on first use, and moves it between sessions. start clears the
 * screen and resets drawing, console, key and pointer state, then tells the new backend it
 * started. stop silences and drops the backend. pushKey keeps crt::keyPoll.queued equal to the
 * queue's length. backend() dereferences without a check, so it needs a running start.
 */
#include "platform/Machine.h"

#include "platform/Crt.h"
#include "platform/Pointer.h"

namespace platform {

namespace {
Machine& instance() {
    static Machine m;
    return m;
}

void clearTextScreen(VideoMemory& v) {
    v.cells.fill(0x0720);
    v.cursorRow = v.cursorColumn = 1;
    v.cursorVisible = true;
}
}  // namespace

Machine& machine() noexcept { return instance(); }

void resetGraphicsState() { machine().graphics = GraphicsState{}; }

void start(std::unique_ptr<Backend> b) {
    // Silences and releases any previous backend before the new one is stored.
    stop();
    Machine& m = machine();
    m.backend = std::move(b);
    m.video = VideoMemory{};
    m.video.graphicsMode = false;
    clearTextScreen(m.video);
    m.graphics = GraphicsState{};
    m.console = ConsoleState{};
    m.keys.clear();
    crt::keyPoll = crt::KeyPoll{};
    pointer::reset();
    m.backend->started();
}

void stop() {
    Machine& m = machine();
    if (m.backend) {
        m.backend->setTone(0);
        m.backend.reset();
    }
    m.keys.clear();
    crt::keyPoll = crt::KeyPoll{};
}

Backend& backend() noexcept { return *machine().backend; }
VideoMemory& video() noexcept { return machine().video; }

void pushKey(std::uint8_t byte) {
    machine().keys.push_back(byte);
    crt::keyPoll.queued = static_cast<std::uint32_t>(machine().keys.size());
}

void pushExtendedKey(std::uint8_t scanCode) {
    // An extended key goes in as a 0 byte, then its scan code: two queue entries.
    pushKey(0);
    pushKey(scanCode);
}

}  // namespace platform
