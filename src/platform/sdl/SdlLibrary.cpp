#include "platform/sdl/SdlLibrary.h"

#include <dlfcn.h>

namespace sdl {

#define ORVANE_SDL_DEFINE(name) decltype(&::name) name = nullptr;
ORVANE_SDL_FUNCTIONS(ORVANE_SDL_DEFINE)
#undef ORVANE_SDL_DEFINE

namespace {
void* openedLibrary = nullptr;  // kept open to the end: SDL's own threads and handlers live in it
}

bool loadLibrary(const char* fileName, std::string& reason) {
    if (openedLibrary) return true;
    void* library = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        reason = error ? error : std::string(fileName) + ": cannot be opened";
        return false;
    }
    const char* missing = nullptr;
    // Each pointer gets the address of the library's function of the same name.
#define ORVANE_SDL_LOOK_UP(name)                                                       \
    if (!missing) {                                                                    \
        name = reinterpret_cast<decltype(name)>(::dlsym(library, #name));             \
        if (!name) missing = #name;                                                    \
    }
    ORVANE_SDL_FUNCTIONS(ORVANE_SDL_LOOK_UP)
#undef ORVANE_SDL_LOOK_UP
    if (missing) {
        reason = std::string(fileName) + " has no function " + missing + " (SDL 2.0.18 or later is needed)";
        ::dlclose(library);
#define ORVANE_SDL_CLEAR(name) name = nullptr;
        ORVANE_SDL_FUNCTIONS(ORVANE_SDL_CLEAR)
#undef ORVANE_SDL_CLEAR
        return false;
    }
    openedLibrary = library;
    return true;
}

}  // namespace sdl
