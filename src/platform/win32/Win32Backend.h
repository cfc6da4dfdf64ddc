#pragma once
#include <memory>
#include <string>

#include "platform/Backend.h"

namespace win32 {
// The user's window; nullptr and a one-line reason when no window can be opened.
std::unique_ptr<Backend> makeBackend(std::string& error);
}  // namespace win32
