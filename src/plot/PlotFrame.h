#pragma once
// The plot frame's drawing services: world-to-screen transform, single pixels, axes
// with number labels, and the tone.
#include <cstdint>

#include "runtime/Extended.h"

void worldToScreen(double wx, double wy);   // sets settings.screenX, settings.screenY

// worldToScreen with the window and the plot rectangle read once, for loops that draw
// many points while neither changes: the same pixels.
class WorldTransform {
public:
    WorldTransform();
    void toScreen(double wx, double wy, std::int16_t& sx, std::int16_t& sy) const;

private:
    Extended xMin_, xMax_, yMin_, yMax_;
    int left_, top_;
    std::int16_t width_, height_;
};
void plotPoint(double wx, double wy, int colour);
void drawAxes();
// The row of the world value 0: plotTop + Trunc((plotBottom - plotTop) *
// |worldYMax / (worldYMin - worldYMax)|), the top edge for a window of zero height,
// held within the 16-bit range.
int zeroRow();
void beep(int frequencyHz, int durationMs);
