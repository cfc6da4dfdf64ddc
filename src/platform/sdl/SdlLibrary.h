#pragma once
// The SDL 2 library, opened when the first window is: a run without a window (headless,
// --help, a missing display) loads no window, sound or display library at all.
//
// Every SDL function the window backend calls is a pointer of the same name in
// namespace sdl, filled from the library by loadLibrary. Code inside namespace sdl
// calls SDL_Init(...) as usual and reaches the pointer; the program is not linked
// with SDL, so a function missing from the list below fails at link time rather than
// at run time. A function added to the backend is added to the list.
#include <SDL.h>

#include <string>

#define ORVANE_SDL_FUNCTIONS(X)                                                                          \
    X(SDL_Init) X(SDL_Quit) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetError) X(SDL_SetHint)     \
    X(SDL_GetPerformanceCounter) X(SDL_GetPerformanceFrequency)                            \
    /* window, renderer, texture */                                                                      \
    X(SDL_GetDisplayUsableBounds) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_ShowWindow)             \
    X(SDL_SetWindowTitle) X(SDL_SetWindowIcon) X(SDL_SetWindowMinimumSize) X(SDL_SetWindowFullscreen)    \
    X(SDL_GetWindowSize) X(SDL_CreateRenderer) X(SDL_DestroyRenderer) X(SDL_GetRendererOutputSize)       \
    X(SDL_RenderSetLogicalSize) X(SDL_RenderSetIntegerScale) X(SDL_RenderGetViewport)                    \
    X(SDL_RenderGetScale) X(SDL_RenderWindowToLogical) X(SDL_SetRenderDrawColor) X(SDL_RenderClear)      \
    X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_CreateTexture) X(SDL_DestroyTexture)                    \
    X(SDL_UpdateTexture) X(SDL_CreateRGBSurfaceWithFormat) X(SDL_FreeSurface)                            \
    /* events, keyboard, mouse */                                                                        \
    X(SDL_PollEvent) X(SDL_WaitEventTimeout) X(SDL_PumpEvents) X(SDL_FlushEvents) X(SDL_StartTextInput)  \
    X(SDL_GetModState) X(SDL_GetMouseState) X(SDL_ShowCursor) X(SDL_CreateSystemCursor) X(SDL_SetCursor) \
    X(SDL_FreeCursor) X(SDL_CaptureMouse)                                                                \
    /* sound */                                                                                          \
    X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_CloseAudioDevice)

namespace sdl {

#define ORVANE_SDL_DECLARE(name) extern decltype(&::name) name;
ORVANE_SDL_FUNCTIONS(ORVANE_SDL_DECLARE)
#undef ORVANE_SDL_DECLARE

// The library's file name as the dynamic loader looks it up.
inline constexpr const char* libraryName = "libSDL2-2.0.so.0";

// Opens the library and fills every pointer; once that has succeeded, later calls
// return true at once. False, with the loader's reason or the name of a missing
// function, when the library cannot be opened or lacks a function (the library is
// closed again and the pointers stay unusable).
bool loadLibrary(const char* fileName, std::string& reason);

}  // namespace sdl
