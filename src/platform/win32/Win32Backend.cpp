// The Windows backend: the user's window, keyboard and speaker on the Win32 API.
//
// Does: a resizable window titled "ORVANE", with the program's icon, that shows the video
// memory at 640x480 drawn with GDI, scaled by whole factors to fit (black borders around
// it), with Alt+Enter toggling full screen; keys from WM_KEYDOWN (and WM_SYSKEYDOWN, for
// Alt) and WM_CHAR turned into DOS key bytes in one place (keyDown and character), the
// same bytes the other backends give; the speaker as a square wave through the system's
// audio (waveOut); the mouse (left button, dragging) and the wheel reported to the
// pointer layer in 640x480 screen coordinates whatever the scaling; PrtSc saving the screen as orvane-screen-NNN.png in the current folder
// with the program's own PNG writer, never overwriting a file and never seen by the
// program; closing the window (or Alt+F4) ends the program at once with exit code 0 (a
// ProgramExit unwinds to the entry point, never through the window procedure). The title
// says for two seconds under which name PrtSc saved the screen (or that it could not),
// and says while Caps Lock is on that commands act in lower case only. An error report
// on the text screen is held until a new key press or the window's close. Messages are
// looked at about once a millisecond of wall time however often the program polls, and
// the window is drawn whenever the program waits and at most every 16 ms while it
// computes.
//
// Does not: draw anything itself (renderScreen turns the video memory into pixels), keep
// a key queue (platform::pushKey does), or fail for want of sound: with no audio device
// the program runs silent, saying so in one line.
#include "platform/win32/Win32Backend.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Crt.h"
#include "platform/KeyCodes.h"
#include "platform/Pointer.h"
#include "platform/PollPacing.h"
#include "runtime/Cp437.h"
#include "runtime/ProgramExit.h"

namespace win32 {
namespace {

constexpr int sampleRateHz = 44100;
constexpr std::int16_t toneAmplitude = 6000;  // of 32767: audible, not harsh
constexpr int audioBufferSamples = 512;       // about 12 ms: a 100 ms beep starts and ends on time
constexpr int audioBufferCount = 4;
constexpr std::uint64_t finishDelayUs = 1500000;
constexpr std::uint64_t titleNoteUs = 2000000;  // how long the title names a saved screen
// Keys pressed this soon after an error report appears were meant for the program.
constexpr std::uint64_t reportGraceUs = 300000;
constexpr const wchar_t* windowClass = L"ORVANE";

std::uint64_t nowUs() {
    static const std::uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const auto counter = static_cast<std::uint64_t>(c.QuadPart);
    return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

std::wstring widen(const std::string& text) {
    std::wstring out;
    for (unsigned char c : text) out += static_cast<wchar_t>(c);  // the titles are ASCII
    return out;
}

// ---- Speaker ---------------------------------------------------------------------

// A square wave at the frequency the program last set, fed to waveOut by a thread of
// its own in buffers of about 12 ms.
class Speaker {
public:
    ~Speaker() { close(); }

    void open() {
        if (device_) return;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = sampleRateHz;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = sampleRateHz * 2;
        event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        const MMRESULT result =
            waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event_), 0, CALLBACK_EVENT);
        if (result != MMSYSERR_NOERROR) {
            device_ = nullptr;
            CloseHandle(event_);
            event_ = nullptr;
            std::fprintf(stderr, "orvane: no sound (no audio device answers); running silent\n");
            return;
        }
        for (int i = 0; i < audioBufferCount; ++i) {
            samples_[i].assign(audioBufferSamples, 0);
            headers_[i] = WAVEHDR{};
            headers_[i].lpData = reinterpret_cast<LPSTR>(samples_[i].data());
            headers_[i].dwBufferLength = audioBufferSamples * sizeof(std::int16_t);
            waveOutPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
        }
        running_ = true;
        for (int i = 0; i < audioBufferCount; ++i) fill(i);
        thread_ = std::thread([this] { feed(); });
    }

    void close() {
        if (!device_) return;
        running_ = false;
        SetEvent(event_);
        if (thread_.joinable()) thread_.join();
        waveOutReset(device_);
        for (int i = 0; i < audioBufferCount; ++i) waveOutUnprepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
        waveOutClose(device_);
        CloseHandle(event_);
        device_ = nullptr;
        event_ = nullptr;
    }

    void setTone(int hz) { toneHz_.store(hz > 0 ? hz : 0, std::memory_order_relaxed); }

private:
    // Fills buffer i with the tone now set and queues it.
    void fill(int i) {
        const int hz = toneHz_.load(std::memory_order_relaxed);
        std::vector<std::int16_t>& samples = samples_[i];
        // A tone the sample rate cannot carry would only alias; it is inaudible anyway.
        if (hz <= 0 || hz >= sampleRateHz / 2) {
            std::fill(samples.begin(), samples.end(), std::int16_t{0});
        } else {
            const double step = static_cast<double>(hz) / sampleRateHz;
            for (auto& sample : samples) {
                sample = phase_ < 0.5 ? toneAmplitude : static_cast<std::int16_t>(-toneAmplitude);
                phase_ += step;
                if (phase_ >= 1) phase_ -= 1;
            }
        }
        headers_[i].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        waveOutWrite(device_, &headers_[i], sizeof(WAVEHDR));
    }

    void feed() {
        while (running_) {
            WaitForSingleObject(event_, 100);
            if (!running_) break;
            for (int i = 0; i < audioBufferCount; ++i)
                if (headers_[i].dwFlags & WHDR_DONE) fill(i);
        }
    }

    HWAVEOUT device_ = nullptr;
    HANDLE event_ = nullptr;
    WAVEHDR headers_[audioBufferCount]{};
    std::vector<std::int16_t> samples_[audioBufferCount];
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> toneHz_{0};
    double phase_ = 0;  // 0..1 within one period; the feeding thread's
};

// ---- Window ----------------------------------------------------------------------

struct State {
    HWND window = nullptr;
    bool shown = false;  // created hidden, shown at the first present
    bool fullScreen = false;
    WINDOWPLACEMENT placement{sizeof(WINDOWPLACEMENT)};  // the window before full screen
    bool closeRequested = false;

    std::string titleNote;
    std::uint64_t titleNoteUntilUs = 0;
    bool titleShowsNote = false, titleShowsCapsLock = false;

    // What the window shows, and the video memory it was made from, so that an
    // unchanged screen is not converted again.
    std::vector<std::uint32_t> rgb;
    VideoMemory lastVideo{};
    bool pictureValid = false;

    platform::PollPacing pacing;

    // Keys queued by the messages handled since the flag was last cleared; a key press
    // while an error report is held.
    bool pushed = false;
    bool anyKeyDown = false;

    Speaker speaker;
};

State* current = nullptr;  // the window procedure's way to the state

void updateTitle(State& state) {
    const bool note = state.titleNoteUntilUs != 0 && nowUs() < state.titleNoteUntilUs;
    if (!note) state.titleNoteUntilUs = 0;
    const bool capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    if (note == state.titleShowsNote && capsLock == state.titleShowsCapsLock) return;
    std::string title = "ORVANE";
    if (note) title += " - " + state.titleNote;
    if (capsLock) title += " - Caps Lock is on: commands act in lower case only";
    SetWindowTextW(state.window, widen(title).c_str());
    state.titleShowsNote = note;
    state.titleShowsCapsLock = capsLock;
}

void noteInTitle(State& state, std::string note) {
    state.titleNote = std::move(note);
    state.titleNoteUntilUs = nowUs() + titleNoteUs;
    state.titleShowsNote = false;  // a new note replaces one still shown
    updateTitle(state);
}

// Where the picture stands in the client area: the largest whole multiple of 640x480
// that fits, centred.
struct Placement {
    int width, height, scale, left, top;
};
Placement placement(const State& state) {
    RECT client;
    GetClientRect(state.window, &client);
    Placement p{};
    p.width = client.right - client.left;
    p.height = client.bottom - client.top;
    p.scale = std::max(1, std::min(p.width / VideoMemory::width, p.height / VideoMemory::height));
    p.left = (p.width - VideoMemory::width * p.scale) / 2;
    p.top = (p.height - VideoMemory::height * p.scale) / 2;
    return p;
}

// Draws the picture into the client area, black around it.
void paint(State& state, HDC dc) {
    const Placement p = placement(state);
    const int width = p.width, height = p.height, left = p.left, top = p.top;
    const int w = VideoMemory::width * p.scale, h = VideoMemory::height * p.scale;
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT borders[] = {{0, 0, width, top}, {0, top + h, width, height}, {0, top, left, top + h},
                            {left + w, top, width, top + h}};
    for (const RECT& r : borders)
        if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, black);
    if (!state.pictureValid) {
        const RECT inner{left, top, left + w, top + h};
        FillRect(dc, &inner, black);
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = VideoMemory::width;
    info.bmiHeader.biHeight = -VideoMemory::height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, left, top, w, h, 0, 0, VideoMemory::width, VideoMemory::height, state.rgb.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

void redraw(State& state) {
    HDC dc = GetDC(state.window);
    paint(state, dc);
    ReleaseDC(state.window, dc);
}

void presentVideo(State& state, const VideoMemory& video) {
    const std::uint64_t startUs = nowUs();
    state.pacing.lastPresentUs = startUs;
    if (!state.pictureValid || !sameScreen(video, state.lastVideo)) {
        renderScreen(video, state.rgb);  // 0x00RRGGBB: a 32-bit DIB's own layout
        state.lastVideo = video;
        state.pictureValid = true;
    } else if (state.shown) {
        return;  // nothing changed since the window last showed it
    }
    if (!state.shown) {
        ShowWindow(state.window, SW_SHOWNORMAL);
        SetForegroundWindow(state.window);
        state.shown = true;
        redraw(state);
        state.speaker.open();
        return;
    }
    redraw(state);
    state.pacing.presented(nowUs() - startUs);
}

void toggleFullScreen(State& state) {
    HWND w = state.window;
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    if (!state.fullScreen) {
        MONITORINFO monitor{sizeof(MONITORINFO)};
        if (!GetWindowPlacement(w, &state.placement) ||
            !GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), &monitor))
            return;
        SetWindowLongPtrW(w, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(w, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        ShowCursor(FALSE);
        state.fullScreen = true;
    } else {
        SetWindowLongPtrW(w, GWL_STYLE, style | WS_OVERLAPPEDWINDOW);
        SetWindowPlacement(w, &state.placement);
        SetWindowPos(w, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        ShowCursor(TRUE);
        state.fullScreen = false;
    }
    InvalidateRect(w, nullptr, FALSE);
}

// PrtSc: the screen as shown, in the current folder, under the number after the highest
// orvane-screen-NNN.png there; the file is created exclusively, so that an existing file
// is never overwritten.
void saveScreenshot(State& state) {
    if (!state.pictureValid) return;
    int next = 1;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = "orvane-screen-", suffix = ".png";
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        next = std::max(next, std::atoi(digits.c_str()) + 1);
    }
    for (int attempt = 0; attempt < 1000; ++attempt, ++next) {
        char name[40];
        std::snprintf(name, sizeof name, "orvane-screen-%03d.png", next);
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
            std::fprintf(stderr, "orvane: screen not saved: %s cannot be created\n", name);
            noteInTitle(state, "screen not saved: the folder cannot be written");
            return;
        }
        CloseHandle(file);
        if (writeScreenPng(state.lastVideo, name)) {
            std::fprintf(stderr, "orvane: screen saved as %s\n", name);
            noteInTitle(state, std::string("screen saved as ") + name);
        } else {
            std::fprintf(stderr, "orvane: screen not saved: %s cannot be written\n", name);
            noteInTitle(state, std::string("screen not saved: ") + name + " cannot be written");
            DeleteFileA(name);
        }
        return;
    }
    std::fprintf(stderr, "orvane: screen not saved: no free orvane-screen-NNN.png name\n");
    noteInTitle(state, "screen not saved: no free name");
}

// ---- Keys ------------------------------------------------------------------------

bool down(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

// A key-down of a key that types no character (or a character that Alt or Ctrl turns
// into a command key): the DOS key bytes, queued. True when the message was used (and
// so is not translated into WM_CHAR); false for character keys, whose WM_CHAR follows.
bool keyDown(WPARAM virtualKey, LPARAM flags) {
    // AltGr (right Alt, which Windows reports with Ctrl) types characters; it is not Alt.
    const bool altGr = down(VK_RMENU) && down(VK_LCONTROL);
    const bool alt = down(VK_MENU) && !altGr;
    const bool ctrl = down(VK_CONTROL) && !altGr;
    const bool shift = down(VK_SHIFT);
    const auto vk = static_cast<int>(virtualKey);
    (void)flags;

    if (vk >= VK_F1 && vk <= VK_F10) {
        const auto n = static_cast<std::uint8_t>(vk - VK_F1);
        platform::pushExtendedKey(alt ? key::AltF1 + n : ctrl ? key::CtrlF1 + n : shift ? key::ShiftF1 + n : key::F1 + n);
        return true;
    }
    if (vk == VK_F11 || vk == VK_F12) {
        const auto n = static_cast<std::uint8_t>(vk - VK_F11);
        platform::pushExtendedKey(static_cast<std::uint8_t>(alt ? 139 + n : ctrl ? 137 + n : shift ? 135 + n : key::F11 + n));
        return true;
    }
    // The cursor block, and the keypad with NumLock off (Windows reports both alike).
    struct Move {
        int vk;
        std::uint8_t plain, ctrl, alt;
    };
    static constexpr Move moves[] = {
        {VK_HOME, key::Home, key::CtrlHome, 151},  {VK_UP, key::Up, 141, 152},
        {VK_PRIOR, key::PgUp, key::CtrlPgUp, 153}, {VK_LEFT, key::Left, key::CtrlLeft, 155},
        {VK_RIGHT, key::Right, key::CtrlRight, 157}, {VK_END, key::End, key::CtrlEnd, 159},
        {VK_DOWN, key::Down, 145, 160},            {VK_NEXT, key::PgDn, key::CtrlPgDn, 161},
        {VK_INSERT, key::Insert, 146, 162},        {VK_DELETE, key::Delete, 147, 163},
    };
    for (const Move& move : moves)
        if (vk == move.vk) {
            platform::pushExtendedKey(alt ? move.alt : ctrl ? move.ctrl : move.plain);
            return true;
        }
    switch (vk) {
        case VK_RETURN: platform::pushKey(key::Enter); return true;
        case VK_ESCAPE: platform::pushKey(key::Esc); return true;
        case VK_BACK: platform::pushKey(key::Backspace); return true;
        case VK_TAB:
            if (shift) platform::pushExtendedKey(15);
            else platform::pushKey(key::Tab);
            return true;
        default: break;
    }
    if (alt) {
        // Whatever Alt+key types is not a character.
        if (vk >= 'A' && vk <= 'Z') platform::pushExtendedKey(key::letterScanCode(static_cast<char>(vk)));
        else if (vk >= '1' && vk <= '9') platform::pushExtendedKey(static_cast<std::uint8_t>(key::AltDigit1 + (vk - '1')));
        else if (vk == '0') platform::pushExtendedKey(key::AltDigit1 + 9);
        else if (vk == VK_OEM_MINUS) platform::pushExtendedKey(130);
        else if (vk == VK_OEM_PLUS) platform::pushExtendedKey(131);
        else return false;
        return true;
    }
    if (ctrl) {
        if (vk >= 'A' && vk <= 'Z') platform::pushKey(static_cast<std::uint8_t>(vk - 'A' + 1));
        return true;
    }
    return false;  // a character: its WM_CHAR follows
}

// A typed character (UTF-16): printable ASCII as it is, Latin-1 letters as a DOS
// keyboard gives them in code page 437.
bool character(WPARAM unit) {
    const auto c = static_cast<char32_t>(unit);
    if (c >= 32 && c < 127) {
        platform::pushKey(static_cast<std::uint8_t>(c));
        return true;
    }
    if (c >= 0xA0 && c <= 0xFF) {
        const int byte = cp437::fromCodePoint(c);
        if (byte >= 0x80) {
            platform::pushKey(static_cast<std::uint8_t>(byte));
            return true;
        }
    }
    return false;
}

bool isModifierKey(WPARAM vk) {
    switch (vk) {
        case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LWIN: case VK_RWIN: case VK_CAPITAL:
        case VK_NUMLOCK: case VK_SCROLL: return true;
        default: return false;
    }
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    State* state = current;
    switch (message) {
        case WM_CLOSE:
            if (state) state->closeRequested = true;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            if (state) paint(*state, dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;  // paint covers every pixel
        case WM_SIZE: InvalidateRect(window, nullptr, FALSE); return 0;
        case WM_GETMINMAXINFO: {
            // The client area never smaller than 640x480.
            RECT r{0, 0, VideoMemory::width, VideoMemory::height};
            AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
            auto* info = reinterpret_cast<MINMAXINFO*>(l);
            info->ptMinTrackSize.x = r.right - r.left;
            info->ptMinTrackSize.y = r.bottom - r.top;
            return 0;
        }
        case WM_SYSCOMMAND:
            if ((w & 0xFFF0) == SC_KEYMENU) return 0;  // Alt alone does not open the window menu
            break;
        case WM_CHAR:
            if (state && character(w)) state->pushed = true;
            return 0;
        case WM_SYSCHAR: return 0;  // no beep for Alt+key
        default: break;
    }
    return DefWindowProcW(window, message, w, l);
}

// The mouse: a client-area position in screen pixels (the borders count as the
// nearest edge), the left button and the wheel. True when a key was queued.
bool mouse(State& state, const MSG& message) {
    const std::size_t before = crt::keysWaiting();
    const Placement p = placement(state);
    const int cx = static_cast<short>(LOWORD(message.lParam)), cy = static_cast<short>(HIWORD(message.lParam));
    const int x = std::clamp((cx - p.left) / p.scale, 0, VideoMemory::width - 1);
    const int y = std::clamp((cy - p.top) / p.scale, 0, VideoMemory::height - 1);
    const std::int64_t ms = static_cast<std::int64_t>(nowUs() / 1000);
    switch (message.message) {
        case WM_LBUTTONDOWN:
            SetCapture(state.window);  // the release comes here even outside the window
            pointer::press(x, y, ms);
            break;
        case WM_LBUTTONUP:
            ReleaseCapture();
            pointer::release(x, y, ms);
            break;
        case WM_MOUSEMOVE:
            if (message.wParam & MK_LBUTTON) pointer::move(x, y);
            break;
        case WM_MOUSEWHEEL: {
            // Windows counts 120 per notch, positive away from the user.
            const int notches = -static_cast<short>(HIWORD(message.wParam)) / WHEEL_DELTA;
            pointer::wheel(std::clamp(notches, -100, 100));
            break;
        }
        default: break;
    }
    return crt::keysWaiting() > before;
}

// Handles one queued message: the window's own keys (PrtSc, Alt+Enter, Alt+F4) and keys
// for the program. When `program` is false (an error report is held), keys only count
// as "a key was pressed".
void handleMessage(State& state, MSG& message, bool program) {
    const UINT m = message.message;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        const bool repeat = (message.lParam & (1 << 30)) != 0;
        if (message.wParam == VK_SNAPSHOT) return;  // acted on at its key-up, as Windows reports it
        if (message.wParam == VK_RETURN && down(VK_MENU)) {
            if (!repeat) toggleFullScreen(state);
            return;
        }
        if (message.wParam == VK_F4 && down(VK_MENU)) {
            state.closeRequested = true;
            return;
        }
        if (!program) {
            if (!repeat && !isModifierKey(message.wParam)) state.anyKeyDown = true;
            return;
        }
        if (keyDown(message.wParam, message.lParam)) {
            state.pushed = true;
            return;
        }
        if (m == WM_SYSKEYDOWN) return;  // Alt with a key that means nothing
        TranslateMessage(&message);
        return;
    }
    if ((m == WM_KEYUP || m == WM_SYSKEYUP) && message.wParam == VK_SNAPSHOT) {
        saveScreenshot(state);
        return;
    }
    if (m == WM_SYSKEYUP) return;  // no window menu on Alt's release
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_MOUSEMOVE || m == WM_MOUSEWHEEL) {
        if (!program) {
            if (m == WM_LBUTTONDOWN) state.anyKeyDown = true;
            return;
        }
        if (mouse(state, message)) state.pushed = true;
        return;
    }
    if (m == WM_CHAR && !program) return;
    DispatchMessageW(&message);
}

// Handles every queued message; closing the window ends the program.
void pumpMessages(State& state) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) handleMessage(state, message, true);
    updateTitle(state);
    state.pacing.lastDeviceUs = nowUs();
    if (state.closeRequested) throw ProgramExit{0};
}

// Waits for messages until the deadline (or forever when untilUs is 0); returns early
// when stopAtKey is set and a key was queued.
void waitMessages(State& state, std::uint64_t untilUs, bool stopAtKey) {
    for (;;) {
        DWORD timeoutMs = 100;
        if (untilUs) {
            const std::uint64_t now = nowUs();
            if (now >= untilUs) break;
            timeoutMs = static_cast<DWORD>(std::min<std::uint64_t>((untilUs - now + 999) / 1000, 100));
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, QS_ALLINPUT);
        pumpMessages(state);
        if (state.pushed && stopAtKey) break;
    }
    state.pacing.lastDeviceUs = state.pacing.lastPollUs = nowUs();
}

class Win32Backend final : public Backend {
public:
    State state;

    Win32Backend() { current = &state; }
    ~Win32Backend() override {
        state.speaker.close();
        if (state.window) DestroyWindow(state.window);
        current = nullptr;
    }

    void present(const VideoMemory& video) override { presentVideo(state, video); }

    std::int64_t poll(const VideoMemory& video) override {
        return state.pacing.poll(nowUs, [&] { pumpMessages(state); }, [&] { presentVideo(state, video); });
    }

    void waitForInput(const VideoMemory& video) override {
        presentVideo(state, video);
        state.pushed = false;
        pumpMessages(state);
        if (state.pushed) return;
        waitMessages(state, 0, true);
    }

    void setTone(int frequencyHz) override { state.speaker.setTone(frequencyHz); }

    void delay(const VideoMemory& video, int milliseconds) override {
        const std::uint64_t until = nowUs() + static_cast<std::uint64_t>(std::max(milliseconds, 0)) * 1000;
        presentVideo(state, video);
        state.pushed = false;
        waitMessages(state, until, false);
    }

    void finish(const VideoMemory& video) override {
        presentVideo(state, video);
        state.anyKeyDown = false;
        const std::uint64_t until = nowUs() + finishDelayUs;
        while (nowUs() < until && !state.anyKeyDown && !state.closeRequested) holdMessages(until);
        state.speaker.setTone(0);
    }

    void holdReport(const VideoMemory& video) override {
        state.speaker.setTone(0);
        state.closeRequested = false;
        presentVideo(state, video);
        // Keys typed before the report appeared do not dismiss it.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        }
        const std::uint64_t graceEndUs = nowUs() + reportGraceUs;
        for (;;) {
            state.anyKeyDown = false;
            holdMessages(0);
            if (state.closeRequested) return;
            if (state.anyKeyDown && nowUs() >= graceEndUs) return;
        }
    }

private:
    // One round of waiting while nothing goes to the program: the window is kept drawn,
    // PrtSc and Alt+Enter work, and any other key sets anyKeyDown.
    void holdMessages(std::uint64_t untilUs) {
        DWORD timeoutMs = 100;
        if (untilUs) {
            const std::uint64_t now = nowUs();
            timeoutMs = now >= untilUs ? 0 : static_cast<DWORD>(std::min<std::uint64_t>((untilUs - now + 999) / 1000, 100));
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) handleMessage(state, message, false);
        updateTitle(state);
    }
};

}  // namespace

std::unique_ptr<Backend> makeBackend(std::string& error) {
    // Whole pixels on a screen scaled by the system: the program scales itself.
    SetProcessDPIAware();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClassInfo{sizeof(WNDCLASSEXW)};
    windowClassInfo.style = CS_HREDRAW | CS_VREDRAW;
    windowClassInfo.lpfnWndProc = windowProcedure;
    windowClassInfo.hInstance = instance;
    windowClassInfo.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClassInfo.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), 0));
    windowClassInfo.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClassInfo.lpszClassName = windowClass;
    RegisterClassExW(&windowClassInfo);  // fails harmlessly when already registered

    // The largest whole multiple of 640x480 that fits the desktop's work area.
    RECT work{0, 0, VideoMemory::width, VideoMemory::height};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int scale = 1;
    for (int s = 2; s < 16; ++s) {
        RECT r{0, 0, VideoMemory::width * s, VideoMemory::height * s};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        if (r.right - r.left > work.right - work.left || r.bottom - r.top > work.bottom - work.top) break;
        scale = s;
    }
    RECT frame{0, 0, VideoMemory::width * scale, VideoMemory::height * scale};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int x = work.left + std::max(0, static_cast<int>((work.right - work.left - width) / 2));
    const int y = work.top + std::max(0, static_cast<int>((work.bottom - work.top - height) / 2));

    auto backend = std::make_unique<Win32Backend>();
    State& state = backend->state;
    state.window = CreateWindowExW(0, windowClass, L"ORVANE", WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                                   nullptr, instance, nullptr);
    if (!state.window) {
        error = "orvane: no window can be opened (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    state.rgb.assign(static_cast<std::size_t>(VideoMemory::width) * VideoMemory::height, 0);
    state.pacing.lastPollUs = state.pacing.lastDeviceUs = nowUs();
    return backend;
}

}  // namespace win32
