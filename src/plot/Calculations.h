#pragma once
// The four calculations and the zoom. Each runs to its end inside the call and then
// waits for a key that it leaves unread.
void plotBifurcation();
void plotLyapunov();
void plotTimeEvolution();
void plotFirstReturn();
void drawDisc(int colour, int radius);  // centred on (screenX, screenY)

void selectZoomRegion();
void drawZoomBox(int colour);
