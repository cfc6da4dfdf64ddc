// The SDL2 backend: the user's window, keyboard and speaker.
//
// Does: a resizable window titled "ORVANE", with the program's icon, that shows the
// video memory at 640x480, scaled by whole factors to fit (black borders around it),
// with Alt+Enter toggling desktop full screen; keys turned into DOS key bytes in one
// place (translateKey); the mouse (and touch, as SDL gives it as the mouse) and the
// wheel reported to the pointer layer in 640x480 screen coordinates, the pointer shown
// over the window, also in full screen;
// the speaker as a square wave through SDL audio; PrtSc saving the screen as
// orvane-screen-NNN.png in the current directory, never overwriting a file and never
// seen by the program; closing the window ends the program at once with exit code 0
// (a ProgramExit unwinds to the entry point); every wait ends within 100 ms when a
// signal asks the program to end. The title says for two seconds under
// which name PrtSc saved the screen (or that it could not), and says while Caps Lock
// is on that commands act in lower case only. An error report on the text screen is
// held until a new key press or the window's close. The device is looked at about once a
// millisecond of wall time however often the program polls, and the window is
// presented whenever the program waits and at most every 16 ms while it computes.
//
// Does not: draw anything itself (renderScreen turns the video memory into pixels),
// keep a key queue (platform::pushKey does), or fail for want of
// sound: with no audio device the program runs silent, saying so in one line of its
// own, while the sound libraries' own complaints are kept off the terminal. Without a display (DISPLAY or
// WAYLAND_DISPLAY) makeBackend returns nullptr with a one-line reason, and so it does
// when the SDL 2 library cannot be loaded (it is opened only here, when a window is
// wanted: see SdlLibrary.h); SDL's console, offscreen and dummy drivers are used only
// when SDL_VIDEODRIVER names them.
#include "platform/sdl/SdlBackend.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/Crt.h"
#include "platform/Icon.h"
#include "platform/KeyCodes.h"
#include "platform/Pointer.h"
#include "platform/PollPacing.h"
#include "platform/Signals.h"
#include "platform/sdl/SdlLibrary.h"
#include "runtime/Cp437.h"
#include "runtime/ProgramExit.h"

namespace sdl {
namespace {

constexpr int sampleRateHz = 44100;
constexpr std::int16_t toneAmplitude = 6000;  // of 32767: audible, not harsh
constexpr std::uint32_t finishDelayMs = 1500;
constexpr std::uint64_t titleNoteUs = 2000000;  // how long the title names a saved screen
// Keys pressed this soon after an error report appears were meant for the program.
constexpr std::uint64_t reportGraceUs = 300000;
constexpr const char* baseTitle = "ORVANE";

struct SdlState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool sdlStarted = false;
    bool shown = false;       // the window is created hidden and shown at the first present
    bool fullScreen = false;

    // The title: "ORVANE", then a note for a while (PrtSc) and the Caps Lock warning.
    std::string titleNote;
    std::uint64_t titleNoteUntilUs = 0;
    bool titleShowsNote = false, titleShowsCapsLock = false;

    // What the window shows: the pixels, and the video memory they were made from,
    // so that an unchanged screen is not converted and uploaded again.
    std::vector<std::uint32_t> rgb;
    VideoMemory lastVideo{};
    bool textureValid = false;

    // Device polling and presents while the program computes (a slow present, as a
    // software renderer on a remote display, comes less often).
    platform::PollPacing pacing;

    // A key-down that was already turned into a key (or used by the window) may be
    // followed by a text event for the same press (Alt+X gives "x"): that one is
    // dropped. The next key event clears the flag.
    bool dropText = false;

    // Speaker: the audio callback reads the frequency; phase belongs to the callback.
    SDL_AudioDeviceID audio = 0;
    int audioRateHz = sampleRateHz;
    std::atomic<int> toneHz{0};
    double phase = 0;  // 0..1 within one period
};

std::uint64_t nowUs() {
    static const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    std::uint64_t counter = SDL_GetPerformanceCounter();
    return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

// Runs f with standard error sent to /dev/null. The sound libraries that SDL loads
// (ALSA, JACK and the like) write their own complaints there when there is no sound
// card; the program says what matters in one line of its own.
template <class F>
auto withStandardErrorQuiet(F f) {
    std::fflush(stderr);
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    auto result = f();
    std::fflush(stderr);
    if (saved >= 0) {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    if (null >= 0) ::close(null);
    return result;
}

// ---- Speaker ---------------------------------------------------------------------

void fillAudio(void* userData, Uint8* stream, int length) {
    auto& state = *static_cast<SdlState*>(userData);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    int count = length / static_cast<int>(sizeof(std::int16_t));
    int hz = state.toneHz.load(std::memory_order_relaxed);
    // A tone the sample rate cannot carry would only alias; it is inaudible anyway.
    if (hz <= 0 || hz >= state.audioRateHz / 2) {
        std::fill(samples, samples + count, std::int16_t{0});
        return;
    }
    double step = static_cast<double>(hz) / state.audioRateHz;
    double phase = state.phase;
    for (int i = 0; i < count; ++i) {
        samples[i] = phase < 0.5 ? toneAmplitude : static_cast<std::int16_t>(-toneAmplitude);
        phase += step;
        if (phase >= 1) phase -= 1;
    }
    state.phase = phase;
}

void openAudio(SdlState& state) {
    if (withStandardErrorQuiet([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); }) != 0) {
        std::fprintf(stderr, "orvane: no sound (%s); running silent\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // about 12 ms: a 100 ms beep starts and ends on time
    want.callback = fillAudio;
    want.userdata = &state;
    state.audio = withStandardErrorQuiet(
        [&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE); });
    if (state.audio == 0) {
        std::fprintf(stderr, "orvane: no sound (%s); running silent\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    state.audioRateHz = have.freq;
    SDL_PauseAudioDevice(state.audio, 0);
}

// ---- Window ----------------------------------------------------------------------

// Sets the title for what is to be said now: a note (for two seconds after it was
// given) and Caps Lock. The window's title changes only when one of them does.
void updateTitle(SdlState& state) {
    const bool note = state.titleNoteUntilUs != 0 && nowUs() < state.titleNoteUntilUs;
    if (!note) state.titleNoteUntilUs = 0;
    const bool capsLock = (SDL_GetModState() & KMOD_CAPS) != 0;
    if (note == state.titleShowsNote && capsLock == state.titleShowsCapsLock) return;
    std::string title = baseTitle;
    if (note) title += " - " + state.titleNote;
    if (capsLock) title += " - Caps Lock is on: commands act in lower case only";
    SDL_SetWindowTitle(state.window, title.c_str());
    state.titleShowsNote = note;
    state.titleShowsCapsLock = capsLock;
}

void noteInTitle(SdlState& state, std::string note) {
    state.titleNote = std::move(note);
    state.titleNoteUntilUs = nowUs() + titleNoteUs;
    state.titleShowsNote = false;  // a new note replaces one still shown
    updateTitle(state);
}

// Copies the current texture to the window (after an upload, or when the window
// was uncovered or resized).
void showTexture(SdlState& state) {
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
    SDL_RenderPresent(state.renderer);
}

void presentVideo(SdlState& state, const VideoMemory& video) {
    const std::uint64_t startUs = nowUs();
    state.pacing.lastPresentUs = startUs;
    if (!state.textureValid || !sameScreen(video, state.lastVideo)) {
        renderScreen(video, state.rgb);
        SDL_UpdateTexture(state.texture, nullptr, state.rgb.data(), VideoMemory::width * 4);
        state.lastVideo = video;
        state.textureValid = true;
    } else if (state.shown) {
        return;  // nothing changed since the window last showed it
    }
    showTexture(state);
    if (!state.shown) {
        SDL_ShowWindow(state.window);
        state.shown = true;
        showTexture(state);
        // A sound server can take a tenth of a second to answer (or to fail): the
        // window does not wait for it.
        openAudio(state);
        return;
    }
    state.pacing.presented(nowUs() - startUs);
}

void toggleFullScreen(SdlState& state) {
    state.fullScreen = !state.fullScreen;
    SDL_SetWindowFullscreen(state.window, state.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (state.textureValid) showTexture(state);
}

// PrtSc: the screen as shown, in the current directory, under the number after the
// highest orvane-screen-NNN.png there; the file is created exclusively, so that an
// existing file is never overwritten.
void saveScreenshot(SdlState& state) {
    if (!state.textureValid) return;
    int next = 1;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = "orvane-screen-", suffix = ".png";
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        next = std::max(next, std::atoi(digits.c_str()) + 1);
    }
    for (int attempt = 0; attempt < 1000; ++attempt, ++next) {
        char name[40];
        std::snprintf(name, sizeof name, "orvane-screen-%03d.png", next);
        int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            const std::string reason = std::strerror(errno);
            std::fprintf(stderr, "orvane: screen not saved: %s: %s\n", name, reason.c_str());
            noteInTitle(state, "screen not saved: " + reason);
            return;
        }
        ::close(fd);
        if (writeScreenPng(state.lastVideo, name)) {
            std::fprintf(stderr, "orvane: screen saved as %s\n", name);
            noteInTitle(state, std::string("screen saved as ") + name);
        } else {
            std::fprintf(stderr, "orvane: screen not saved: %s cannot be written\n", name);
            noteInTitle(state, std::string("screen not saved: ") + name + " cannot be written");
            ::unlink(name);
        }
        return;
    }
    std::fprintf(stderr, "orvane: screen not saved: no free orvane-screen-NNN.png name\n");
    noteInTitle(state, "screen not saved: no free name");
}

// ---- Keys ------------------------------------------------------------------------

// The one place where SDL keys become DOS key bytes. Returns true when it queued a
// key. Plain characters come from text events (what the keyboard layout types);
// everything else from key-down events.
bool translateKey(SdlState& state, const SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) {
        if (state.dropText) return false;
        bool pushed = false;
        const auto* text = reinterpret_cast<const unsigned char*>(event.text.text);
        for (std::size_t i = 0; text[i];) {
            char32_t c = text[i];
            int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
            if (extra) c &= 0x3F >> extra;
            ++i;
            for (int k = 0; k < extra && text[i]; ++k, ++i) c = (c << 6) | (text[i] & 0x3F);
            if (c >= 32 && c < 127) {
                platform::pushKey(static_cast<std::uint8_t>(c));
                pushed = true;
            } else if (c >= 0xA0 && c <= 0xFF) {  // Latin-1 letters as a DOS keyboard gives them
                int byte = cp437::fromCodePoint(c);
                if (byte >= 0x80) {
                    platform::pushKey(static_cast<std::uint8_t>(byte));
                    pushed = true;
                }
            }
        }
        return pushed;
    }
    if (event.type == SDL_KEYUP) {
        state.dropText = false;  // a key's text event comes before its key-up
        return false;
    }
    if (event.type != SDL_KEYDOWN) return false;

    const SDL_Keysym& keysym = event.key.keysym;
    const SDL_Keycode sym = keysym.sym;
    const Uint16 mod = keysym.mod;
    // AltGr (reported with the mode modifier) types characters; it is not Alt.
    const bool alt = (mod & KMOD_LALT) || ((mod & KMOD_RALT) && !(mod & KMOD_MODE));
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    state.dropText = false;

    auto plain = [&](std::uint8_t byte) {
        platform::pushKey(byte);
        state.dropText = true;
        return true;
    };
    auto extended = [&](std::uint8_t scanCode) {
        platform::pushExtendedKey(scanCode);
        state.dropText = true;
        return true;
    };

    // Function keys: plain, Shift, Ctrl and Alt each have their own run of codes.
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        auto n = static_cast<std::uint8_t>(sym - SDLK_F1);
        if (alt) return extended(key::AltF1 + n);
        if (ctrl) return extended(key::CtrlF1 + n);
        if (shift) return extended(key::ShiftF1 + n);
        return extended(key::F1 + n);
    }
    if (sym == SDLK_F11 || sym == SDLK_F12) {
        auto n = static_cast<std::uint8_t>(sym - SDLK_F11);
        if (alt) return extended(139 + n);
        if (ctrl) return extended(137 + n);
        if (shift) return extended(135 + n);
        return extended(key::F11 + n);
    }

    // The cursor block, and the keypad when NumLock is off (or Shift inverts it).
    const bool keypadMoves = !(mod & KMOD_NUM) || shift;
    struct Move {
        SDL_Keycode sym, keypadSym;
        std::uint8_t plain, ctrl, alt;
    };
    static constexpr Move moves[] = {
        {SDLK_HOME, SDLK_KP_7, key::Home, key::CtrlHome, 151},
        {SDLK_UP, SDLK_KP_8, key::Up, 141, 152},
        {SDLK_PAGEUP, SDLK_KP_9, key::PgUp, key::CtrlPgUp, 153},
        {SDLK_LEFT, SDLK_KP_4, key::Left, key::CtrlLeft, 155},
        {SDLK_RIGHT, SDLK_KP_6, key::Right, key::CtrlRight, 157},
        {SDLK_END, SDLK_KP_1, key::End, key::CtrlEnd, 159},
        {SDLK_DOWN, SDLK_KP_2, key::Down, 145, 160},
        {SDLK_PAGEDOWN, SDLK_KP_3, key::PgDn, key::CtrlPgDn, 161},
        {SDLK_INSERT, SDLK_KP_0, key::Insert, 146, 162},
        {SDLK_DELETE, SDLK_KP_PERIOD, key::Delete, 147, 163},
    };
    for (const Move& move : moves) {
        if (sym == move.sym || (sym == move.keypadSym && keypadMoves))
            return extended(alt ? move.alt : ctrl ? move.ctrl : move.plain);
    }

    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return plain(key::Enter);
        case SDLK_ESCAPE: return plain(key::Esc);
        case SDLK_BACKSPACE: return plain(key::Backspace);
        case SDLK_TAB: return shift ? extended(15) : plain(key::Tab);
        default: break;
    }

    if (alt) {
        state.dropText = true;  // whatever Alt+key types is not a character
        if (sym >= SDLK_a && sym <= SDLK_z) return extended(key::letterScanCode(static_cast<char>(sym)));
        if (sym >= SDLK_1 && sym <= SDLK_9) return extended(static_cast<std::uint8_t>(key::AltDigit1 + (sym - SDLK_1)));
        if (sym == SDLK_0) return extended(key::AltDigit1 + 9);
        if (sym == SDLK_MINUS) return extended(130);
        if (sym == SDLK_EQUALS) return extended(131);
        return false;
    }
    if (ctrl) {
        state.dropText = true;
        if (sym >= SDLK_a && sym <= SDLK_z) return plain(static_cast<std::uint8_t>(sym - SDLK_a + 1));
        return false;
    }
    return false;  // a character: its text event follows
}

// The renderer gives mouse positions in 640x480 screen coordinates; the borders around
// the screen lie outside it and count as its nearest edge. True when a key was queued.
bool reportPointer(const SDL_Event& event) {
    const std::size_t before = crt::keysWaiting();
    const auto clampX = [](int x) { return std::clamp(x, 0, VideoMemory::width - 1); };
    const auto clampY = [](int y) { return std::clamp(y, 0, VideoMemory::height - 1); };
    const std::int64_t ms = static_cast<std::int64_t>(nowUs() / 1000);
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                pointer::press(clampX(event.button.x), clampY(event.button.y), ms);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                pointer::release(clampX(event.button.x), clampY(event.button.y), ms);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.state & SDL_BUTTON_LMASK) pointer::move(clampX(event.motion.x), clampY(event.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? event.wheel.y : -event.wheel.y;
            pointer::wheel(std::clamp(notches, -100, 100));
            break;
        }
        default: break;
    }
    return crt::keysWaiting() > before;
}

// Handles one event: window events, the window's own keys, and keys for the program.
// Returns true when a key was queued. Closing the window ends the program.
bool handleEvent(SdlState& state, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: throw ProgramExit{0};
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                if (state.textureValid) showTexture(state);
            return false;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: state.textureValid = false; return false;
        case SDL_KEYDOWN: {
            const SDL_Keysym& keysym = event.key.keysym;
            if (keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
                state.dropText = true;
                if (!event.key.repeat) saveScreenshot(state);
                return false;
            }
            if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (keysym.mod & KMOD_ALT)) {
                state.dropText = true;
                if (!event.key.repeat) toggleFullScreen(state);
                return false;
            }
            return translateKey(state, event);
        }
        case SDL_TEXTINPUT:
        case SDL_KEYUP: return translateKey(state, event);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL: return reportPointer(event);
        default: return false;
    }
}

// Handles every pending event; true when a key was queued.
bool pumpEvents(SdlState& state) {
    bool pushed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) pushed |= handleEvent(state, event);
    updateTitle(state);
    state.pacing.lastDeviceUs = nowUs();
    return pushed;
}

// Waits for events until the deadline (or forever when untilUs is 0); returns early
// when stopAtKey is set and a key was queued.
bool waitEvents(SdlState& state, std::uint64_t untilUs, bool stopAtKey) {
    bool pushed = false;
    for (;;) {
        int timeoutMs = 100;
        if (untilUs) {
            std::uint64_t now = nowUs();
            if (now >= untilUs) break;
            timeoutMs = static_cast<int>(std::min<std::uint64_t>((untilUs - now + 999) / 1000, 100));
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeoutMs)) pushed |= handleEvent(state, event);
        pushed |= pumpEvents(state);  // the text event that belongs to a key-down; the title
        if ((pushed && stopAtKey) || platform::stopSignal()) break;
    }
    state.pacing.lastDeviceUs = state.pacing.lastPollUs = nowUs();
    return pushed;
}

// Shift, Ctrl, Alt, the lock keys and the like: pressed alone they are not "a key".
bool isModifierKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
        case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK: return true;
        default: return false;
    }
}

class SdlBackend final : public Backend {
public:
    SdlState state;

    ~SdlBackend() override {
        if (state.audio) SDL_CloseAudioDevice(state.audio);
        if (state.texture) SDL_DestroyTexture(state.texture);
        if (state.renderer) SDL_DestroyRenderer(state.renderer);
        if (state.window) SDL_DestroyWindow(state.window);
        if (state.sdlStarted) SDL_Quit();
    }

    void present(const VideoMemory& video) override { presentVideo(state, video); }

    std::int64_t poll(const VideoMemory& video) override {
        return state.pacing.poll(nowUs, [&] { pumpEvents(state); }, [&] { presentVideo(state, video); });
    }

    void waitForInput(const VideoMemory& video) override {
        presentVideo(state, video);
        if (pumpEvents(state)) return;
        waitEvents(state, 0, true);
    }

    void setTone(int frequencyHz) override {
        state.toneHz.store(frequencyHz > 0 ? frequencyHz : 0, std::memory_order_relaxed);
    }

    void delay(const VideoMemory& video, int milliseconds) override {
        std::uint64_t until = nowUs() + static_cast<std::uint64_t>(std::max(milliseconds, 0)) * 1000;
        presentVideo(state, video);
        waitEvents(state, until, false);
    }

    void finish(const VideoMemory& video) override {
        presentVideo(state, video);
        std::uint64_t until = nowUs() + finishDelayMs * 1000;
        SDL_Event event;
        while (nowUs() < until && !platform::stopSignal()) {
            int timeoutMs = static_cast<int>(std::min<std::uint64_t>((until - nowUs() + 999) / 1000, 100));
            if (!SDL_WaitEventTimeout(&event, timeoutMs)) continue;
            if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && !event.key.repeat) ||
                event.type == SDL_MOUSEBUTTONDOWN)
                break;
            if (event.type == SDL_WINDOWEVENT && state.textureValid) showTexture(state);
        }
        state.toneHz.store(0);
    }

    void holdReport(const VideoMemory& video) override {
        state.toneHz.store(0);
        presentVideo(state, video);
        // Keys typed before the report appeared do not dismiss it.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        const std::uint64_t graceEndUs = nowUs() + reportGraceUs;
        while (!platform::stopSignal()) {
            SDL_Event event;
            const bool got = SDL_WaitEventTimeout(&event, 100) != 0;
            updateTitle(state);
            if (!got) continue;
            if (event.type == SDL_QUIT) return;
            if (event.type == SDL_WINDOWEVENT) {
                if (state.textureValid) showTexture(state);
                continue;
            }
            if (event.type == SDL_MOUSEBUTTONDOWN && nowUs() >= graceEndUs) return;
            if (event.type != SDL_KEYDOWN || event.key.repeat) continue;
            const SDL_Keysym& keysym = event.key.keysym;
            if (keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
                saveScreenshot(state);
                continue;
            }
            if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (keysym.mod & KMOD_ALT)) {
                toggleFullScreen(state);
                continue;
            }
            if (isModifierKey(keysym.sym) || nowUs() < graceEndUs) continue;
            return;
        }
    }
};

// The video drivers SDL may try. Without a display SDL would settle on its offscreen
// driver and show nothing, and trying Wayland without a Wayland display prints noise:
// unless SDL_VIDEODRIVER names drivers, only X11 and Wayland are tried, each when its
// display is set. Gives the list for SDL's hint (empty when SDL_VIDEODRIVER chooses)
// and the reason to give should SDL fail to start; false when there is nothing to try.
bool chooseVideoDrivers(std::string& drivers, std::string& reason) {
    if (std::getenv("SDL_VIDEODRIVER")) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && *x11) drivers += "x11,";
    if (wayland && *wayland) drivers += "wayland,";
    if (drivers.empty()) {
        reason = "there is no display (DISPLAY is not set)";
        return false;
    }
    drivers.pop_back();
    reason = "the display cannot be reached (";
    if (x11 && *x11) reason += std::string("DISPLAY=") + x11 + (wayland && *wayland ? ", " : "");
    if (wayland && *wayland) reason += std::string("WAYLAND_DISPLAY=") + wayland;
    reason += ")";
    return true;
}

// The program's icon in the title bar and the task bar.
void setWindowIcon(SDL_Window* window) {
    constexpr int size = 64;
    const std::vector<std::uint8_t> pixels = icon::drawIcon(size);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < size; ++x) {
            const std::uint8_t index = pixels[static_cast<std::size_t>(y) * size + x];
            row[x] = index == icon::transparent ? 0 : 0xFF000000u | egaPalette[index];
        }
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace

std::unique_ptr<Backend> makeBackend(std::string& error) {
    const std::string advice =
        "; start it on a desktop (or over ssh -X), or run it headless"
        " (ORVANE_VIDEO=headless with ORVANE_KEYS)";
    std::string drivers, reason;
    if (!chooseVideoDrivers(drivers, reason)) {
        error = "orvane: no window can be opened: " + reason + advice;
        return nullptr;
    }
    if (std::string loadError; !loadLibrary(libraryName, loadError)) {
        error = "orvane: no window can be opened: the SDL 2 library cannot be loaded (" + loadError +
                "); install it (Debian and Ubuntu: sudo apt install libsdl2-2.0-0), or run it headless"
                " (ORVANE_VIDEO=headless with ORVANE_KEYS)";
        return nullptr;
    }
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    auto backend = std::make_unique<SdlBackend>();
    SdlState& state = backend->state;

    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A desktop program, not a game: the screen saver may run and the desktop's
    // compositor stays on; the sound server lists the program by its name.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "ORVANE");
    // SIGINT and SIGTERM are the program's own (platform/Signals.h), like SIGHUP and
    // SIGQUIT: each ends it with its own exit code.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = "orvane: no window can be opened: " + (reason.empty() ? std::string(SDL_GetError()) : reason) + advice;
        return nullptr;
    }
    state.sdlStarted = true;

    // The largest whole multiple of 640x480 that fits the desktop, title bar included.
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w / VideoMemory::width, (usable.h - 48) / VideoMemory::height));
    state.window = SDL_CreateWindow("ORVANE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    VideoMemory::width * scale, VideoMemory::height * scale,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (state.window) state.renderer = SDL_CreateRenderer(state.window, -1, 0);
    if (state.renderer)
        state.texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          VideoMemory::width, VideoMemory::height);
    if (!state.texture) {
        error = std::string("orvane: no window can be opened: ") + SDL_GetError() + advice;
        return nullptr;
    }
    setWindowIcon(state.window);
    SDL_SetWindowMinimumSize(state.window, VideoMemory::width, VideoMemory::height);
    SDL_RenderSetLogicalSize(state.renderer, VideoMemory::width, VideoMemory::height);
    SDL_RenderSetIntegerScale(state.renderer, SDL_TRUE);
    state.rgb.resize(static_cast<std::size_t>(VideoMemory::width) * VideoMemory::height);
    SDL_StartTextInput();

    state.pacing.lastPollUs = state.pacing.lastDeviceUs = nowUs();
    return backend;
}

}  // namespace sdl
