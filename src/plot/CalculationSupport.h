#pragma once
// What the four calculations share: the guard against values that run away, the
// bifurcation's fast path to plotPoint's rows, the first-return curve's chained
// segments, the position of the axis labels beside the value 0, the tone of a value,
// the keyboard handling of the sweeps and of the time-stepped runs, and the wrap-up.
#include <cmath>
#include <cstdint>
#include <limits>

#include "state/Settings.h"
#include "platform/Crt.h"
#include "runtime/Extended.h"

namespace calculation {

// A value that is no longer a finite double (an infinity or NaN) has run away: the
// calculations end the run (or the column) on it as they do on a divergence, so that no
// arithmetic goes on with infinities and no NaN reaches a file or the screen. Every
// finite value, however large, is kept. An extended value runs away once it lies
// beyond the double range, where storing it would give an infinity.
inline bool hasRunAway(double value) { return !std::isfinite(value); }
inline bool hasRunAway(Extended value) {
    const Extended largest = Extended(0x1.fffffffffffffp+1023);  // the largest double, exactly
    return !(value <= largest && value >= -largest);
}

// The rows that plotPoint gives to values strictly inside the vertical window, with
// worldToScreen's transform of the window taken out of a column's loop: for such a y,
// row(y) is the screenY of worldToScreen (x, y), whatever x.
class WindowRows {
public:
    WindowRows()
        : top_(settings.plotTop),
          height_(static_cast<std::int16_t>(settings.plotBottom - settings.plotTop)),
          yMax_(settings.worldYMax),
          span_(static_cast<Extended>(settings.worldYMin) - yMax_) {}
    int row(Extended y) const { return top_ + static_cast<long>(height_ * ((y - yMax_) / span_)); }

private:
    int top_;
    std::int16_t height_;
    Extended yMax_, span_;
};

// A screen point as worldToScreen leaves it.
struct ScreenPoint {
    int x, y;
};
ScreenPoint screenPointOf(double wx, double wy);

// Lines in the current colour, where a chain of vertical lines that join end to end in
// one pixel column is drawn once, as the one vertical line that covers it: the same
// pixels. A fine curve puts hundreds of samples in one column; this draws each pixel
// of it about once. A vertical line that does not start on the chain starts a new one.
class CurveSegments {
public:
    void add(ScreenPoint from, ScreenPoint to);
    void flush();  // draws the chain still open; also call it after the last line

private:
    bool open_ = false;
    int x_ = 0, low_ = 0, high_ = 0;
};

// The top of an axis label written 3 pixels below the row of the value 0 (the row
// on which drawAxes draws the horizontal axis of a window that contains 0).
int rowBelowZero();
// The "α" of the sweeps' parameter axis in the current font: 3 pixels below the row
// of the value 0 when the window goes below 0, else under the frame's right end.
void drawParameterAxisLabel();

// Trunc(2000 x) taken as a 16-bit signed number (its low 16 bits); 0 (silence) for a
// value whose truncation has no integer at all.
int toneFrequency(Extended x);

// The sweeps' keyboard (bifurcation, Lyapunov), once a key is waiting: "p" pauses
// until "q", Enter or Esc; "q" and Esc stop the sweep after the current column.
void readSweepKey();
// The keyboard of the time evolution and the first return, once a key is waiting:
// "p" pauses until "q" or Enter, "o" toggles the sound, "q" stops the run. With
// anyKeyStops (an infinite first return) every key stops the run.
void readRunKey(bool anyKeyStops);
// The step-by-step wait: "q" stops the run, "e" ("a" in Portuguese) ends stepping.
void waitForStepKey();

// Set-up: when Save is on, create the run's data file and write its header.
void startDataFile();
// The sweeps' horizontal window: the parameter range.
void setParameterWindow();

// Whether a screen row lies inside the frame vertically, strictly or edges included.
inline bool strictlyInsideFrame(int y) { return settings.plotTop < y && y < settings.plotBottom; }
inline bool withinFrame(int y) { return settings.plotTop <= y && y <= settings.plotBottom; }

// The sweeps' columns: currentParameter runs from initialParameter in steps of
// parameterStep, accumulated in the six-byte format, up to and including the first
// value past finalParameter, or until a quit key sets stopRun. column(p) computes one
// column; a zero or negative step goes on until the user quits.
template <class Column>
void sweepParameter(Column&& column) {
    const Extended step = settings.parameterStep;
    const Extended last = settings.finalParameter;
    settings.currentParameter = static_cast<Extended>(settings.initialParameter) - step;
    settings.stopRun = false;
    while (!settings.stopRun) {
        settings.currentParameter = static_cast<Extended>(settings.currentParameter) + step;
        const Extended p = settings.currentParameter;
        if (p > last) settings.stopRun = true;  // still computed: the last column
        column(p);
    }
}

// Wrap-up: close the data file, sound 1000 Hz for 100 ms when asked, then wait until a
// key is waiting (left unread) unless the run was quit with "q" (or Esc, escQuits).
void finishRun(bool finalBeep, bool escQuits);

// Whether the run was quit with one of its quit keys.
inline bool quitWithKey(bool escQuits) {
    return settings.calcKey == 'q' || (escQuits && settings.calcKey == 27);
}

}  // namespace calculation
