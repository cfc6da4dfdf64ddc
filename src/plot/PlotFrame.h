#pragma once
// The plot frame's drawing services: world-to-screen transform, single pixels, axes
// with number labels, and the tone.
#include <cstdint>

void worldToScreen(double wx, double wy);   // sets settings.screenX, settings.screenY
void plotPoint(double wx, double wy, int colour);
void drawAxes();
// The row of the world value 0: plotTop + Trunc((plotBottom - plotTop) *
// |worldYMax / (worldYMin - worldYMax)|), the top edge for a window of zero height,
// held within the 16-bit range.
int zeroRow();
void beep(int frequencyHz, int durationMs);
