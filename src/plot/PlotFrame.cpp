#include "plot/PlotFrame.h"

#include <cmath>
#include <cstdlib>

#include "state/Settings.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "runtime/NumberText.h"
#include "runtime/SixByteReal.h"

namespace {

// Screen coordinates are held within +-heldLimit: far enough outside the 640x480
// screen that a line towards such a point leaves the screen in the right direction,
// and never wrapped back into it as a 16-bit value would be.
constexpr long heldLimit = 32000;

// The pixel at `edge` + Trunc(offset), held in range. An offset without a value (NaN,
// from an unusable window) lands on the edge itself.
std::int16_t heldPixel(int edge, Extended offset) {
    if (ext::isnan(offset)) offset = 0.0_ext;
    if (offset > heldLimit) offset = heldLimit;
    if (offset < -heldLimit) offset = -heldLimit;
    long sum = edge + static_cast<long>(offset);  // truncation toward zero
    if (sum > heldLimit) sum = heldLimit;
    if (sum < -heldLimit) sum = -heldLimit;
    return static_cast<std::int16_t>(sum);
}

// numerator / denominator, or 0 for a window of zero extent, which maps everything
// onto its starting edge.
Extended ratioOrZero(Extended numerator, Extended denominator) {
    return denominator == 0.0_ext ? 0.0_ext : numerator / denominator;
}

std::int16_t difference16(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>(a - b); }

}  // namespace

// World to pixel: worldXMin at plotLeft, worldXMax at plotRight, worldYMax at plotTop
// and worldYMin at plotBottom; truncated toward zero. A NaN coordinate counts as
// minus infinity (left of, or below, the window).
WorldTransform::WorldTransform()
    : xMin_(settings.worldXMin),
      xMax_(settings.worldXMax),
      yMin_(settings.worldYMin),
      yMax_(settings.worldYMax),
      left_(settings.plotLeft),
      top_(settings.plotTop),
      width_(difference16(settings.plotRight, settings.plotLeft)),
      height_(difference16(settings.plotBottom, settings.plotTop)) {}

void WorldTransform::toScreen(double wx, double wy, std::int16_t& sx, std::int16_t& sy) const {
    const Extended x = std::isnan(wx) ? -ext::infinity() : static_cast<Extended>(wx);
    const Extended y = std::isnan(wy) ? -ext::infinity() : static_cast<Extended>(wy);
    sx = heldPixel(left_, ratioOrZero((x - xMin_) * width_, xMax_ - xMin_));
    sy = heldPixel(top_, height_ * ratioOrZero(y - yMax_, yMin_ - yMax_));
}

void worldToScreen(double wx, double wy) {
    std::int16_t x, y;
    WorldTransform().toScreen(wx, wy, x, y);
    settings.screenX = x;
    settings.screenY = y;
}

// One pixel through the absolute write-dot: no viewport, no clipping to it, no change
// to the current colour or position.
void plotPoint(double wx, double wy, int colour) {
    worldToScreen(wx, wy);
    graph::writeDotAbsolute(settings.screenX, settings.screenY, colour);
}

int zeroRow() {
    const Extended yMin = settings.worldYMin, yMax = settings.worldYMax;
    return heldPixel(settings.plotTop, difference16(settings.plotBottom, settings.plotTop) *
                                           ext::abs(ratioOrZero(yMax, yMin - yMax)));
}

void drawAxes() {
    const int oldColour = graph::getColor();
    const int oldBackground = graph::getBkColor();
    graph::setColor(graph::LightGray);
    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    graph::setLineStyle(graph::SolidLn, 0, graph::NormWidth);

    const std::int16_t left = settings.plotLeft, right = settings.plotRight;
    const std::int16_t top = settings.plotTop, bottom = settings.plotBottom;
    const Extended xMin = settings.worldXMin, xMax = settings.worldXMax;
    const Extended yMin = settings.worldYMin, yMax = settings.worldYMax;

    graph::line(left, top, left, bottom);

    // The horizontal axis: along the bottom when the window lies above 0, along the top
    // when it lies below 0, else on the row of the value 0 (the top edge for a window
    // of zero height, as worldToScreen maps it).
    if (yMin > 0.0_ext)
        settings.screenY = bottom;
    else if (yMax < 0.0_ext)
        settings.screenY = top;
    else
        settings.screenY = static_cast<std::int16_t>(zeroRow());
    const int row = settings.screenY;
    graph::line(left, row, right, row);

    const SixByteReal xStep = (xMax - xMin) / 5.0_ext;
    const SixByteReal yStep = (yMax - yMin) / 5.0_ext;
    auto decimalsFor = [](Extended extent) {
        extent = ext::abs(extent);
        return extent < 1.0_ext ? 3 : extent < 10.0_ext ? 1 : 0;
    };
    const int xDecimals = decimalsFor(xMax - xMin);
    const int yDecimals = decimalsFor(yMax - yMin);

    const std::int16_t xSpacing = difference16(right, left) / 5;
    const std::int16_t ySpacing = difference16(bottom, top) / 5;
    const int xLabelTop = yMax < 0.0_ext ? row - 11 : row + 3;
    const int yLabelLeft = (yMin < 0.0_ext || yMax < 0.0_ext) ? left - 47 : left - 40;

    graph::setColor(graph::White);
    for (int i = 0; i <= 5; ++i) {
        const SixByteReal xValue = xMin + i * static_cast<Extended>(xStep);
        const std::int16_t xLeft = static_cast<std::int16_t>(left + i * xSpacing - 20);
        graph::outTextXY(xLeft, xLabelTop, fixedText(xValue, 4, xDecimals));

        const SixByteReal yValue = yMin + i * static_cast<Extended>(yStep);
        const std::int16_t yTop = static_cast<std::int16_t>(bottom - i * ySpacing - 5);
        graph::outTextXY(yLabelLeft, yTop, fixedText(yValue, 4, yDecimals));
    }

    graph::setBkColor(oldBackground);
    graph::setColor(oldColour);
}

// A tone of |frequency| Hz for the given milliseconds (none for a negative length).
void beep(int frequencyHz, int durationMs) {
    crt::sound(std::abs(frequencyHz));
    crt::delay(durationMs > 0 ? durationMs : 0);
    crt::noSound();
}
