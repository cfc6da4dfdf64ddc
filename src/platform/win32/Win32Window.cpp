// On Windows the user's screen is a Win32 window.
#include <windows.h>

#include <cstdio>

#include "platform/Window.h"
#include "platform/win32/Win32Backend.h"

namespace {
// A window program has no console of its own: started from a command prompt, its
// messages (--help, --version, a refused setting) go to that prompt's console. Output
// already sent elsewhere (a pipe, a file) stays there.
struct ParentConsole {
    ParentConsole() {
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        if (error != nullptr && error != INVALID_HANDLE_VALUE) return;
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
        std::FILE* ignored = nullptr;
        (void)freopen_s(&ignored, "CONOUT$", "w", stdout);
        (void)freopen_s(&ignored, "CONOUT$", "w", stderr);
    }
} parentConsole;
}  // namespace

namespace window {
std::unique_ptr<Backend> makeBackend(std::string& error) { return win32::makeBackend(error); }
}  // namespace window
