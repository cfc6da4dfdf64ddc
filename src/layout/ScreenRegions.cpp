// The regions of the calculation screen that every screen drawing on it shares: the
// whole screen, the plot area inside its frame, and the message strip along the bottom.
#include "layout/ScreenRegions.h"

#include "platform/Crt.h"
#include "platform/Graph.h"
#include "state/Settings.h"

namespace {

// Height of a line of the 8x8 default font: the strip and the frames are laid out with it.
constexpr int lineHeight = 8;

}  // namespace

void setFullViewport() { graph::setViewPort(0, 0, settings.maxX, settings.maxY, true); }

void setPlotViewport() {
    graph::setViewPort(settings.maxX / 4 + 4, 10, settings.maxX - 1, settings.maxY - lineHeight - 5, true);
}

void frameViewport(int colour) {
    const graph::ViewPort view = graph::getViewSettings();
    const int previous = graph::getColor();
    graph::setColor(colour);
    graph::setLineStyle(graph::SolidLn, 0, graph::NormWidth);
    graph::rectangle(0, 0, view.x2 - view.x1, view.y2 - view.y1);
    graph::setColor(previous);
}

void showMessage(std::string_view message, int x, int colour) {
    setFullViewport();
    graph::setColor(graph::White);
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::setFillStyle(graph::SolidFill, graph::DarkGray);
    graph::setLineStyle(graph::SolidLn, 0, graph::NormWidth);
    const int top = settings.maxY - lineHeight - 4;
    graph::bar(0, top, settings.maxX, settings.maxY);
    graph::rectangle(0, top, settings.maxX, settings.maxY);
    graph::setColor(colour);
    graph::outTextXY(x, settings.maxY - lineHeight - 2, message);
}
