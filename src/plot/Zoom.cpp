// The zoom: a dotted XOR box over the bifurcation or Lyapunov diagram on the screen,
// moved and resized from the keyboard in steps of 1 % of the window, whose world
// rectangle becomes the new parameter range and vertical range on Enter.
#include <cstdint>
#include <limits>

#include "state/ScreenRegions.h"
#include "state/Settings.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/KeyCodes.h"
#include "plot/Calculations.h"
#include "plot/PlotFrame.h"
#include "runtime/Cp437.h"
#include "runtime/SixByteReal.h"

namespace {

// The selection's box in pixels: left and right edges, upper (smaller y) and lower edges.
std::int16_t leftEdge, rightEdge, upperEdge, lowerEdge;

// The selection in world terms; every change is stored back at the stored width.
struct Selection {
    SixByteReal left, right, bottom, top;
};

constexpr int refusalToneHz = 1000;
constexpr int refusalToneMs = 300;

void readWholeKey() {
    if (crt::readKey() == 0) crt::readKey();
}

void refuse() {
    const bool drawable = settings.plotMode == PlotMode::bifurcation || settings.plotMode == PlotMode::lyapunov;
    if (settings.settingsChanged && drawable)
        showMessage(settings.english ? "You must first plot the graphics! Press any key..."_cp
                                     : "Primeiro faça o gráfico! Aperte qualquer tecla..."_cp,
                    5, graph::White);
    if (settings.plotMode == PlotMode::firstReturn || settings.plotMode == PlotMode::timeEvolution)
        showMessage(settings.english ? "Zoom not available in this mode! Press any key..."_cp
                                     : "Zoom nao disponível neste modo! Aperte qualquer tecla..."_cp,
                    5, graph::White);
    readWholeKey();
    graph::setWriteMode(graph::CopyPut);
}

void showCommandLine() {
    std::string text(settings.english ? "Commands: +/- (zoom out/in)  "_cp : "Comandos: +/- (zoom fora/dentro)  "_cp);
    text += "↑↓→←"_cp;
    text += " Home End PgUp PgDn Enter Esc"_cp;
    showMessage(text, 5, graph::White);
}

void recomputeHorizontalEdges(const Selection& s) {
    worldToScreen(static_cast<double>(s.left), static_cast<double>(s.bottom));
    leftEdge = settings.screenX;
    worldToScreen(static_cast<double>(s.right), static_cast<double>(s.bottom));
    rightEdge = settings.screenX;
}

void recomputeVerticalEdges(const Selection& s) {
    worldToScreen(static_cast<double>(s.left), static_cast<double>(s.bottom));
    lowerEdge = settings.screenY;
    worldToScreen(static_cast<double>(s.left), static_cast<double>(s.top));
    upperEdge = settings.screenY;
}

// A selection that can become the new window: it has a width and a height and is not
// turned over. Widths and heights are whole numbers of 1 % steps up to the rounding of
// the stored values, so half a step tells an empty selection from the smallest real one.
bool acceptable(const Selection& s, Extended dX, Extended dY) {
    if (dX == 0 || dY == 0) return false;
    const Extended widthSteps = (s.right - s.left) / dX * 100;
    const Extended heightSteps = (s.top - s.bottom) / dY * 100;
    return widthSteps > 0.5L && heightSteps > 0.5L;
}

void accept(const Selection& s) {
    // More points per parameter value in proportion to the vertical magnification.
    Extended points = static_cast<Extended>(settings.pointsToPlot) *
                         (static_cast<Extended>(settings.worldYMax) - settings.worldYMin) / (s.top - s.bottom);
    constexpr Extended largest = std::numeric_limits<std::int32_t>::max();
    if (!(points < largest)) points = largest;  // also catches a NaN
    if (points < 1) points = 1;
    settings.pointsToPlot = static_cast<std::int32_t>(points);
    settings.worldYMax = s.top;
    settings.worldYMin = s.bottom;
    // As many parameter values across the new window as across the old one.
    settings.parameterStep = static_cast<Extended>(settings.parameterStep) * (s.right - s.left) /
                             (static_cast<Extended>(settings.finalParameter) - settings.initialParameter);
    settings.initialParameter = s.left;
    settings.finalParameter = s.right;
}

}  // namespace

void drawZoomBox(int colour) {
    graph::setColor(colour);
    graph::rectangle(leftEdge, lowerEdge, rightEdge, upperEdge);
}

void selectZoomRegion() {
    if ((settings.plotMode != PlotMode::bifurcation && settings.plotMode != PlotMode::lyapunov) ||
        settings.settingsChanged) {
        refuse();
        return;
    }

    showCommandLine();
    graph::setColor(graph::White);
    graph::setLineStyle(graph::DottedLn, 0, graph::NormWidth);
    graph::setWriteMode(graph::XorPut);

    const SixByteReal dX = static_cast<Extended>(settings.finalParameter) - settings.initialParameter;
    const SixByteReal dY = static_cast<Extended>(settings.worldYMax) - settings.worldYMin;
    const Extended stepX = static_cast<Extended>(dX) / 100;
    const Extended stepY = static_cast<Extended>(dY) / 100;
    Selection s{settings.initialParameter, settings.finalParameter, settings.worldYMin, settings.worldYMax};
    leftEdge = static_cast<std::int16_t>(settings.plotLeft + 1);
    rightEdge = settings.plotRight;
    upperEdge = static_cast<std::int16_t>(settings.plotTop + 1);
    lowerEdge = static_cast<std::int16_t>(settings.plotBottom - 1);
    settings.zoomFlag = false;

    const int plotLeft = settings.plotLeft, plotRight = settings.plotRight;
    const int plotTop = settings.plotTop, plotBottom = settings.plotBottom;

    for (;;) {
        drawZoomBox(graph::White);
        crt::waitForKey();
        drawZoomBox(graph::White);
        const std::uint8_t code = crt::readKey();

        // The conditions look at the edges as they were before the key.
        const bool leftCanGrow = leftEdge > plotLeft;
        const bool rightCanGrow = rightEdge < plotRight;
        const bool topCanGrow = upperEdge > plotTop;
        const bool bottomCanGrow = lowerEdge < plotBottom - 2;

        switch (code) {
            case key::Home:
                if (leftCanGrow) s.left = s.left - stepX;
                if (rightCanGrow) s.right = s.right + stepX;
                recomputeHorizontalEdges(s);
                break;
            case key::End:
                if (rightEdge - leftEdge > 0) {
                    s.right = s.right - stepX;
                    s.left = s.left + stepX;
                } else {
                    beep(refusalToneHz, refusalToneMs);
                }
                recomputeHorizontalEdges(s);
                break;
            case key::PgUp:
                if (topCanGrow) s.top = s.top + stepY;
                if (bottomCanGrow) s.bottom = s.bottom - stepY;
                recomputeVerticalEdges(s);
                break;
            case key::PgDn:
                if (lowerEdge > upperEdge) {
                    s.bottom = s.bottom + stepY;
                    s.top = s.top - stepY;
                } else {
                    beep(refusalToneHz, refusalToneMs);
                }
                recomputeVerticalEdges(s);
                break;
            case '+':
                if (leftCanGrow) s.left = s.left - stepX;
                if (rightCanGrow) s.right = s.right + stepX;
                if (bottomCanGrow) s.bottom = s.bottom - stepY;
                if (topCanGrow) s.top = s.top + stepY;
                recomputeHorizontalEdges(s);
                recomputeVerticalEdges(s);
                break;
            case '-':
                if (rightEdge - leftEdge > 1) {
                    s.left = s.left + stepX;
                    s.right = s.right - stepX;
                }
                if (lowerEdge > upperEdge + 1) {
                    s.bottom = s.bottom + stepY;
                    s.top = s.top - stepY;
                }
                recomputeHorizontalEdges(s);
                recomputeVerticalEdges(s);
                break;
            case key::Up:
                if (topCanGrow) {
                    s.bottom = s.bottom + stepY;
                    s.top = s.top + stepY;
                }
                recomputeVerticalEdges(s);
                break;
            case key::Down:
                if (bottomCanGrow) {
                    s.bottom = s.bottom - stepY;
                    s.top = s.top - stepY;
                }
                recomputeVerticalEdges(s);
                break;
            case key::Left:
                if (leftCanGrow) {
                    s.left = s.left - stepX;
                    s.right = s.right - stepX;
                }
                recomputeHorizontalEdges(s);
                break;
            case key::Right:
                if (rightCanGrow) {
                    s.left = s.left + stepX;
                    s.right = s.right + stepX;
                }
                recomputeHorizontalEdges(s);
                break;
            case key::Enter:
                // A selection without width or height, or turned over, would give a
                // division by zero or a reversed sweep: refuse it and go on selecting.
                if (acceptable(s, dX, dY)) {
                    accept(s);
                    graph::setWriteMode(graph::CopyPut);
                    return;
                }
                beep(refusalToneHz, refusalToneMs);
                break;
            case key::Esc:
                settings.zoomFlag = true;
                graph::setWriteMode(graph::CopyPut);
                return;
            default:
                break;
        }
    }
}
