// The browser backend: the page's canvas, keyboard and audio.
//
// Does: shows the video memory in the page's canvas (the page scales it); takes the
// DOS key bytes the page has made of its key events (the page translates keys in one
// place, like the window's translateKey) and the pointer's presses, moves and wheel in
// screen coordinates (the pointer layer makes keys of them); tells the page while a
// number is being typed; sounds the tone as a
// square wave through the page's audio; keeps the program's files in the browser's
// storage, saved after every file closes (the page is also the printer: WebPrinter).
// Blocking waits give control back to the browser (ASYNCIFY). While the program
// computes, the clock is read only once per poll countdown, the countdown adapted to
// about one read a millisecond (at once when the work between polls grows), and the
// page gets control (repaint, key events) every 8 ms of computing; the page then lets
// the browser paint a frame when the last one is older than its frame budget.
//
// Does not: draw anything itself (renderScreen does), translate keys, or know the
// page's layout: everything on the page side is in the page's script, reached through
// Module.orvanePage.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Crt.h"
#include "platform/Edition.h"
#include "platform/Files.h"
#include "platform/Graph.h"
#include "platform/Pointer.h"
#include "platform/Window.h"
#include "runtime/Cp437.h"
#include "runtime/Extended.h"

// ---- The page side -----------------------------------------------------------------

// Shows 640x480 RGBA pixels.
EM_JS(void, orvane_page_show, (const std::uint8_t* rgba, int length),
      { Module.orvanePage.show(HEAPU8.subarray(rgba, rgba + length)); });
// The next key the page has queued, or -1: (kind << 24) | value with kind 0 a DOS key
// byte, 1 an extended key's scan code, 2 a typed character's Unicode code point; kinds
// 3, 4 and 5 a pointer's press, move and release with value (x << 10) | y in 640x480
// screen coordinates, kind 6 the wheel with value 1000 + notches.
EM_JS(int, orvane_page_next_key, (), { return Module.orvanePage.nextKey(); });
// Forgets the keys the page has queued.
EM_JS(void, orvane_page_discard_keys, (), { while (Module.orvanePage.nextKey() >= 0) {} });
// Waits until the page has a key queued.
EM_ASYNC_JS(void, orvane_page_wait_key, (), { await Module.orvanePage.waitForKey(); });
// Waits the given time (keys keep being queued meanwhile).
EM_ASYNC_JS(void, orvane_page_sleep, (int milliseconds), { await Module.orvanePage.sleep(milliseconds); });
// Gives the browser a turn (repaint, events) and comes back at once.
EM_ASYNC_JS(void, orvane_page_yield, (), { await Module.orvanePage.yieldToBrowser(); });
EM_JS(void, orvane_page_tone, (int frequencyHz), { Module.orvanePage.tone(frequencyHz); });
// A file in the program's folder was closed: save the storage, refresh the list.
EM_JS(void, orvane_page_file_closed, (const char* name), { Module.orvanePage.fileClosed(UTF8ToString(name)); });
// Tells the page whether extended arithmetic has the x87's 64-bit significand here.
EM_JS(void, orvane_page_extended_format, (int x87), { Module.orvanePage.extendedIsX87 = !!x87; });
// The text screen now shown as UTF-8 lines, or in graphics mode the texts written on
// it, for the page's screen-reader mirror.
EM_JS(void, orvane_page_screen_text, (const char* text), { Module.orvanePage.screenText(UTF8ToString(text)); });
// Whether a number is being typed now: the page offers the device's numeric keyboard.
EM_JS(void, orvane_page_number_entry, (int active), { Module.orvanePage.numberEntry(!!active); });
// The program is ending (after its farewell or an error report).
EM_JS(void, orvane_page_finished, (), { Module.orvanePage.finished(); });

namespace web {
namespace {

constexpr double presentIntervalMs = 8;  // while the program computes
constexpr double deviceIntervalMs = 1;
constexpr std::int64_t minPollCountdown = 1, maxPollCountdown = std::int64_t{1} << 22;
constexpr int finishDelayMs = 1500;
constexpr double reportGraceMs = 300;  // keys typed this soon after an error report do not dismiss it

void fileClosed(const std::string& name) { orvane_page_file_closed(name.c_str()); }

// 1 + 2^-63 is the next value after 1 with a 64-bit significand, and 1 + 2^-64 rounds
// to 1 (a tie, to even); a wider or narrower significand tells them apart differently.
bool extendedIsX87Format() {
    const Extended one = 1;
    return static_cast<double>((one + ext::ldexp(one, -63)) - one) != 0 &&
           static_cast<double>((one + ext::ldexp(one, -64)) - one) == 0;
}

class WebBackend final : public Backend {
public:
    WebBackend() {
        rgb_.resize(static_cast<std::size_t>(VideoMemory::width) * VideoMemory::height);
        rgba_.resize(rgb_.size() * 4);
        files::setClosedHook(fileClosed);
        orvane_page_extended_format(extendedIsX87Format());
        lastPollMs_ = lastYieldMs_ = emscripten_get_now();
    }

    ~WebBackend() override {
        files::setClosedHook(nullptr);
        orvane_page_tone(0);
    }

    void present(const VideoMemory& video) override { show(video); }

    std::int64_t poll(const VideoMemory& video) override {
        double now = emscripten_get_now();
        // Aim the countdown at one call per millisecond of the program's own time.
        const double computedMs = now - lastPollMs_;
        if (computedMs > 2 * deviceIntervalMs)
            pollCountdown_ = std::max(minPollCountdown,
                                      static_cast<std::int64_t>(pollCountdown_ * (deviceIntervalMs / computedMs)));
        else if (computedMs < deviceIntervalMs / 2) pollCountdown_ = std::min(maxPollCountdown, pollCountdown_ * 2);
        takeKeys();
        if (now - lastYieldMs_ >= presentIntervalMs) {
            show(video);
            orvane_page_yield();
            takeKeys();
            now = emscripten_get_now();
            lastYieldMs_ = now;
        }
        lastPollMs_ = now;
        return pollCountdown_;
    }

    void waitForInput(const VideoMemory& video) override {
        show(video);
        const bool numberEntry = pointer::current().numberEntry;
        if (numberEntry != numberEntry_) orvane_page_number_entry(numberEntry_ = numberEntry);
        while (!takeKeys()) orvane_page_wait_key();
        resumed();
    }

    void setTone(int frequencyHz) override { orvane_page_tone(frequencyHz > 0 ? frequencyHz : 0); }

    void delay(const VideoMemory& video, int milliseconds) override {
        show(video);
        orvane_page_sleep(std::max(milliseconds, 0));
        takeKeys();
        resumed();
    }

    void finish(const VideoMemory& video) override {
        show(video);
        orvane_page_sleep(finishDelayMs);
        orvane_page_tone(0);
        orvane_page_finished();
    }

    void holdReport(const VideoMemory& video) override {
        orvane_page_tone(0);
        show(video);
        // Keys typed before the report appeared, or just after, do not dismiss it.
        orvane_page_discard_keys();
        const double graceEndMs = emscripten_get_now() + reportGraceMs;
        for (;;) {
            orvane_page_wait_key();
            const bool seen = emscripten_get_now() >= graceEndMs;
            orvane_page_discard_keys();
            if (seen) break;
        }
        orvane_page_finished();
    }

private:
    // Moves the page's queued keys into the key queue; true when there were any.
    static bool takeKeys() {
        const std::size_t before = crt::keysWaiting();
        for (int k; (k = orvane_page_next_key()) >= 0;) {
            const int kind = k >> 24, value = k & 0xFFFFFF;
            const int x = std::min(value >> 10, VideoMemory::width - 1), y = std::min(value & 1023, VideoMemory::height - 1);
            const auto ms = static_cast<std::int64_t>(emscripten_get_now());
            if (kind == 3) {
                pointer::press(x, y, ms);
            } else if (kind == 4) {
                pointer::move(x, y);
            } else if (kind == 5) {
                pointer::release(x, y, ms);
            } else if (kind == 6) {
                pointer::wheel(std::clamp(value - 1000, -100, 100));
            } else if (kind == 1) {
                platform::pushExtendedKey(static_cast<std::uint8_t>(value));
            } else if (kind == 2) {
                const int byte = cp437::fromCodePoint(static_cast<char32_t>(value));
                if (byte < 0 || (byte < 32 && value >= 32)) continue;  // no DOS key types it
                platform::pushKey(static_cast<std::uint8_t>(byte));
            } else {
                platform::pushKey(static_cast<std::uint8_t>(value));
            }
        }
        return crt::keysWaiting() > before;
    }

    // After a wait the program's time starts again.
    void resumed() { lastPollMs_ = lastYieldMs_ = emscripten_get_now(); }

    void show(const VideoMemory& video) {
        if (shown_ && sameScreen(video, lastVideo_)) return;
        renderScreen(video, rgb_);
        for (std::size_t i = 0; i < rgb_.size(); ++i) {
            const std::uint32_t c = rgb_[i];
            rgba_[4 * i] = static_cast<std::uint8_t>(c >> 16);
            rgba_[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
            rgba_[4 * i + 2] = static_cast<std::uint8_t>(c);
            rgba_[4 * i + 3] = 255;
        }
        orvane_page_show(rgba_.data(), static_cast<int>(rgba_.size()));
        mirrorText(video);
        lastVideo_ = video;
        shown_ = true;
    }

    // Screen readers read the screen's texts from the page's mirror of them.
    void mirrorText(const VideoMemory& video) {
        std::string text;
        if (video.graphicsMode) {
            // Code page 437 draws byte 10 as a glyph: convert line by line.
            const std::string lines = graph::shownTexts();
            for (std::size_t at = 0; at <= lines.size();) {
                std::size_t end = lines.find('\n', at);
                if (end == std::string::npos) end = lines.size();
                if (at > 0) text += '\n';
                text += cp437::toUtf8(std::string_view(lines).substr(at, end - at));
                at = end + 1;
            }
        } else {
            const std::vector<std::uint8_t> lines = textScreenUtf8(video);
            text.assign(lines.begin(), lines.end());
        }
        if (shown_ && text == mirroredText_) return;
        mirroredText_ = text;
        orvane_page_screen_text(text.c_str());
    }

    std::vector<std::uint32_t> rgb_;
    std::vector<std::uint8_t> rgba_;
    VideoMemory lastVideo_{};
    std::string mirroredText_;
    bool shown_ = false;
    bool numberEntry_ = false;
    std::int64_t pollCountdown_ = 4096;
    double lastPollMs_ = 0;
    double lastYieldMs_ = 0;
};

}  // namespace
}  // namespace web

namespace platform {
bool inBrowser() { return true; }
}  // namespace platform

namespace window {
std::unique_ptr<Backend> makeBackend(std::string& error) {
    (void)error;
    return std::make_unique<web::WebBackend>();
}
}  // namespace window
