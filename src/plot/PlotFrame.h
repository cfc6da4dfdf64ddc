#pragma once
// The plot frame's drawing services: world-to-screen transform, single pixels, axes
// with number labels, and the tone.
#include <cstdint>

void worldToScreen(double wx, double wy);   // sets settings.screenX, settings.screenY
void plotPoint(double wx, double wy, int colour);
void drawAxes();
void beep(int frequencyHz, int durationMs);
