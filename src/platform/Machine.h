#pragma once
// The machine's state shared by the platform's own files: video memory, drawing state,
// console state, key queue and the backend. Nothing outside src/platform includes it.
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/Backend.h"
#include "platform/Graph.h"

namespace platform {

struct GraphicsState {
    graph::ViewPort viewPort{0, 0, 639, 479, true};
    int colour = graph::White;
    int lineStyle = graph::SolidLn;
    unsigned linePattern = 0xFFFF;
    int writeMode = graph::CopyPut;
    int fillPattern = graph::SolidFill;
    int fillColour = graph::White;
    int font = graph::DefaultFont;
    int textSize = 1;
    int currentX = 0, currentY = 0;
    int mode = graph::VgaHi;
};

struct ConsoleState {
    std::uint8_t attribute = 0x07;
};

struct Machine {
    std::unique_ptr<Backend> backend;
    VideoMemory video;
    GraphicsState graphics;
    ConsoleState console;
    std::deque<std::uint8_t> keys;
};

Machine& machine() noexcept;  // never throws (see backend())
void resetGraphicsState();

}  // namespace platform
