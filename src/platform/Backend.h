#pragma once
// What a backend must provide: the only code that touches a real device.
// Everything above it (video memory, drawing, console, key queue) is shared, so the
// headless backend shows exactly what the window shows.
#include <cstdint>
#include <memory>

#include "platform/VideoMemory.h"

class Backend {
public:
    virtual ~Backend() = default;

    // The machine has been started on this backend (key queue empty, poll countdown 0).
    virtual void started() {}

    // Show the video memory. Called whenever the program waits, and from polls.
    virtual void present(const VideoMemory& video) = 0;
    // The program polled the keyboard and the poll countdown ran out: move pending
    // input into the key queue (pushKey) and return how many polls may pass before the
    // next call.
    virtual std::int64_t poll(const VideoMemory& video) = 0;
    // The program waits for a key and none is queued: block until at least one key
    // byte has been pushed.
    virtual void waitForInput(const VideoMemory& video) = 0;
    // Speaker: 0 is silence, otherwise the frequency in hertz (19 Hz or more).
    virtual void setTone(int frequencyHz) = 0;
    // Pass the given time, presenting and handling window events meanwhile.
    virtual void delay(const VideoMemory& video, int milliseconds) = 0;
    // The program is ending normally with the text screen shown (farewell).
    virtual void finish(const VideoMemory& video) { (void)video; }
    // The program has stopped on an error whose report is on the text screen: keep it
    // in view until the user has seen it (a new key press, or the window closed). Never
    // throws. A backend without a user in front of it returns at once.
    virtual void holdReport(const VideoMemory& video) { (void)video; }
};

namespace platform {

// Starts the machine on a backend: cleared text screen, empty key queue, silence.
void start(std::unique_ptr<Backend> backend);
// Stops the tone and releases the backend (safe to call when nothing was started).
void stop();
// These never throw; saying so spares every call in the browser edition the wrapper its
// exception handling puts around calls that might.
Backend& backend() noexcept;
VideoMemory& video() noexcept;
// Puts one key byte into the key queue (backends only).
void pushKey(std::uint8_t byte);
// Puts an extended key (0, scan code) into the key queue.
void pushExtendedKey(std::uint8_t scanCode);

}  // namespace platform
