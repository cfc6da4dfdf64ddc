#pragma once
// The user's screen, keyboard and speaker on the platform this program was built for:
// a desktop window, or the page of the browser edition.
#include <memory>
#include <string>

#include "platform/Backend.h"

namespace window {
// The backend; nullptr and a one-line reason when there is no screen to show on.
std::unique_ptr<Backend> makeBackend(std::string& error);
}  // namespace window
