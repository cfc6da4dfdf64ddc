// On the desktop the user's screen is an SDL window.
#include "platform/Window.h"
#include "platform/sdl/SdlBackend.h"

namespace window {
std::unique_ptr<Backend> makeBackend(std::string& error) { return sdl::makeBackend(error); }
}  // namespace window
