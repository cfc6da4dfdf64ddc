// The zoom: a dotted XOR box over the bifurcation or Lyapunov diagram on the screen,
// moved and resized from the keyboard in steps of 1 % of the window, whose world
// rectangle becomes the new parameter range and vertical range on Enter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include <limits>

#include "layout/ScreenRegions.h"
#include "state/Settings.h"
#include "state/Texts.h"
#include "platform/Crt.h"
#include "platform/Pointer.h"
#include "platform/Graph.h"
#include "platform/KeyCodes.h"
#include "platform/Pointer.h"
#include "plot/Calculations.h"
#include "plot/PlotFrame.h"
#include "runtime/Cp437.h"
#include "runtime/SixByteReal.h"

namespace {

// The selection in world terms; every change is stored back at the stored width.
struct Selection {
    SixByteReal left, right, bottom, top;
};

// The selection and its box in pixels: left and right edges, upper (smaller y) and
// lower edges.
struct Box {
    Selection s;
    std::int16_t leftEdge, rightEdge, upperEdge, lowerEdge;
};
Box box;

// One step of the keys: 1 % of the window at the start of the zoom.
struct Steps {
    Extended x, y;
};

constexpr int refusalToneHz = 1000;
constexpr int refusalToneMs = 300;

void readWholeKey() {
    const pointer::Screen screen(pointer::anyKeyLayout());
    if (crt::readKey() == 0) crt::readKey();
}

constexpr Text plotFirst{"You must first plot the graphics! Press any key..."_cp,
                         "Primeiro faça o gráfico! Aperte qualquer tecla..."_cp};
constexpr Text notInThisMode{"Zoom not available in this mode! Press any key..."_cp,
                             "Zoom nao disponível neste modo! Aperte qualquer tecla..."_cp};

void refuse() {
    const bool drawable = settings.plotMode == PlotMode::bifurcation || settings.plotMode == PlotMode::lyapunov;
    if (settings.settingsChanged && drawable)
        showMessage(shown(plotFirst), 5, graph::White);
    if (settings.plotMode == PlotMode::firstReturn || settings.plotMode == PlotMode::timeEvolution)
        showMessage(shown(notInThisMode), 5, graph::White);
    readWholeKey();
    graph::setWriteMode(graph::CopyPut);
}

// The command line of the zoom, piece by piece, with the key a tap on a piece types.
struct CommandPiece {
    std::string_view english, portuguese;
    pointer::KeyStroke key;
};
using pointer::KeyStroke;
constexpr int commandX = 5;
constexpr CommandPiece commandPieces[] = {
    {"Commands: ", "Comandos: ", {}},
    {"+", "+", KeyStroke::plain('+')},
    {"/", "/", {}},
    {"-", "-", KeyStroke::plain('-')},
    {" (zoom out/in)  ", " (zoom fora/dentro)  ", {}},
    {"↑"_cp, "↑"_cp, KeyStroke::extended(key::Up)},
    {"↓"_cp, "↓"_cp, KeyStroke::extended(key::Down)},
    {"→"_cp, "→"_cp, KeyStroke::extended(key::Right)},
    {"←"_cp, "←"_cp, KeyStroke::extended(key::Left)},
    {" ", " ", {}},
    {"Home", "Home", KeyStroke::extended(key::Home)},
    {" ", " ", {}},
    {"End", "End", KeyStroke::extended(key::End)},
    {" ", " ", {}},
    {"PgUp", "PgUp", KeyStroke::extended(key::PgUp)},
    {" ", " ", {}},
    {"PgDn", "PgDn", KeyStroke::extended(key::PgDn)},
    {" ", " ", {}},
    {"Enter", "Enter", KeyStroke::plain(key::Enter)},
    {" ", " ", {}},
    {"Esc", "Esc", KeyStroke::plain(key::Esc)},
};

std::vector<pointer::Target> showCommandLine() {
    std::string text;
    std::vector<pointer::Target> targets;
    for (const CommandPiece& piece : commandPieces) {
        const std::string_view shown = settings.english ? piece.english : piece.portuguese;
        if (!piece.key.none()) {
            pointer::Area area = pointer::graphicsTextArea(commandX + 8 * static_cast<int>(text.size()),
                                                           settings.maxY - 10, static_cast<int>(shown.size()));
            area.bottom = settings.maxY;
            targets.push_back({area, piece.key});
        }
        text += shown;
    }
    showMessage(text, commandX, graph::White);
    return targets;
}

void recomputeHorizontalEdges(Box& b) {
    worldToScreen(static_cast<double>(b.s.left), static_cast<double>(b.s.bottom));
    b.leftEdge = settings.screenX;
    worldToScreen(static_cast<double>(b.s.right), static_cast<double>(b.s.bottom));
    b.rightEdge = settings.screenX;
}

void recomputeVerticalEdges(Box& b) {
    worldToScreen(static_cast<double>(b.s.left), static_cast<double>(b.s.bottom));
    b.lowerEdge = settings.screenY;
    worldToScreen(static_cast<double>(b.s.left), static_cast<double>(b.s.top));
    b.upperEdge = settings.screenY;
}

// One code read in the selection, acted on when it is a moving or sizing key: an
// extended key's 0 does nothing and its scan code acts in the next pass, so the
// upper-case letters with the same codes act alike. False when the key is refused
// (with a beep in the selection).
bool applyKey(Box& b, std::uint8_t code, Steps step) {
    Selection& s = b.s;
    const int plotLeft = settings.plotLeft, plotRight = settings.plotRight;
    const int plotTop = settings.plotTop, plotBottom = settings.plotBottom;
    // The conditions look at the edges as they were before the key.
    const bool leftCanGrow = b.leftEdge > plotLeft;
    const bool rightCanGrow = b.rightEdge < plotRight;
    const bool topCanGrow = b.upperEdge > plotTop;
    const bool bottomCanGrow = b.lowerEdge < plotBottom - 2;
    const Extended stepX = step.x, stepY = step.y;
    bool accepted = true;

    switch (code) {
        case key::Home:
            if (leftCanGrow) s.left = s.left - stepX;
            if (rightCanGrow) s.right = s.right + stepX;
            recomputeHorizontalEdges(b);
            break;
        case key::End:
            if (b.rightEdge - b.leftEdge > 0) {
                s.right = s.right - stepX;
                s.left = s.left + stepX;
            } else {
                accepted = false;
            }
            recomputeHorizontalEdges(b);
            break;
        case key::PgUp:
            if (topCanGrow) s.top = s.top + stepY;
            if (bottomCanGrow) s.bottom = s.bottom - stepY;
            recomputeVerticalEdges(b);
            break;
        case key::PgDn:
            if (b.lowerEdge > b.upperEdge) {
                s.bottom = s.bottom + stepY;
                s.top = s.top - stepY;
            } else {
                accepted = false;
            }
            recomputeVerticalEdges(b);
            break;
        case '+':
            if (leftCanGrow) s.left = s.left - stepX;
            if (rightCanGrow) s.right = s.right + stepX;
            if (bottomCanGrow) s.bottom = s.bottom - stepY;
            if (topCanGrow) s.top = s.top + stepY;
            recomputeHorizontalEdges(b);
            recomputeVerticalEdges(b);
            break;
        case '-':
            if (b.rightEdge - b.leftEdge > 1) {
                s.left = s.left + stepX;
                s.right = s.right - stepX;
            }
            if (b.lowerEdge > b.upperEdge + 1) {
                s.bottom = s.bottom + stepY;
                s.top = s.top - stepY;
            }
            recomputeHorizontalEdges(b);
            recomputeVerticalEdges(b);
            break;
        case key::Up:
            if (topCanGrow) {
                s.bottom = s.bottom + stepY;
                s.top = s.top + stepY;
            }
            recomputeVerticalEdges(b);
            break;
        case key::Down:
            if (bottomCanGrow) {
                s.bottom = s.bottom - stepY;
                s.top = s.top - stepY;
            }
            recomputeVerticalEdges(b);
            break;
        case key::Left:
            if (leftCanGrow) {
                s.left = s.left - stepX;
                s.right = s.right - stepX;
            }
            recomputeHorizontalEdges(b);
            break;
        case key::Right:
            if (rightCanGrow) {
                s.left = s.left + stepX;
                s.right = s.right + stepX;
            }
            recomputeHorizontalEdges(b);
            break;
        default:
            break;
    }
    return accepted;
}

// A drag on the plot as the keys that give the nearest box: one that starts inside a
// box smaller than the plot moves it by the drag's distance; any other draws a new box
// from its start to its end. The keys are those of the keyboard, so the box, the new
// ranges and the file are what those keys give.
std::vector<KeyStroke> dragKeys(const Box& from, Steps step, int fromX, int fromY, int toX, int toY) {
    const std::int16_t savedX = settings.screenX, savedY = settings.screenY;
    Box b = from;
    std::vector<KeyStroke> keys;
    // Presses one key while it brings the measure closer to its goal.
    auto approach = [&](std::uint8_t smaller, std::uint8_t larger, auto measure, double goal) {
        for (int n = 0; n < 400; ++n) {
            const double now = measure(b);
            const std::uint8_t code = goal < now ? smaller : larger;
            Box next = b;
            if (!applyKey(next, code, step) || !(std::abs(measure(next) - goal) < std::abs(now - goal))) return;
            b = next;
            keys.push_back(KeyStroke::extended(code));
        }
    };
    const auto width = [](const Box& x) { return double(x.rightEdge - x.leftEdge); };
    const auto height = [](const Box& x) { return double(x.lowerEdge - x.upperEdge); };
    const auto centreX = [](const Box& x) { return (x.leftEdge + x.rightEdge) / 2.0; };
    const auto centreY = [](const Box& x) { return (x.upperEdge + x.lowerEdge) / 2.0; };

    // While the box is the whole plot every drag draws a new one.
    const bool smaller = b.rightEdge - b.leftEdge < settings.plotRight - settings.plotLeft - 1 ||
                         b.lowerEdge - b.upperEdge < settings.plotBottom - settings.plotTop - 2;
    const bool inside = smaller && fromX >= b.leftEdge && fromX <= b.rightEdge && fromY >= b.upperEdge &&
                        fromY <= b.lowerEdge;
    double goalX = centreX(b) + (toX - fromX), goalY = centreY(b) + (toY - fromY);
    if (!inside) {
        const int left = std::max<int>(std::min(fromX, toX), settings.plotLeft);
        const int right = std::min<int>(std::max(fromX, toX), settings.plotRight);
        const int top = std::max<int>(std::min(fromY, toY), settings.plotTop);
        const int bottom = std::min<int>(std::max(fromY, toY), settings.plotBottom);
        if (left >= right || top >= bottom) return keys;
        approach(key::End, key::Home, width, right - left);
        approach(key::PgDn, key::PgUp, height, bottom - top);
        goalX = (left + right) / 2.0;
        goalY = (top + bottom) / 2.0;
    }
    approach(key::Left, key::Right, centreX, goalX);
    approach(key::Up, key::Down, centreY, goalY);
    settings.screenX = savedX;
    settings.screenY = savedY;
    return keys;
}

// A selection that can become the new window: it has a width and a height and is not
// turned over. Widths and heights are whole numbers of 1 % steps up to the rounding of
// the stored values, so half a step tells an empty selection from the smallest real one.
bool acceptable(const Selection& s, Extended dX, Extended dY) {
    if (dX == 0 || dY == 0) return false;
    const Extended widthSteps = (s.right - s.left) / dX * 100;
    const Extended heightSteps = (s.top - s.bottom) / dY * 100;
    return widthSteps > 0.5_ext && heightSteps > 0.5_ext;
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
    graph::rectangle(box.leftEdge, box.lowerEdge, box.rightEdge, box.upperEdge);
}

void selectZoomRegion() {
    if ((settings.plotMode != PlotMode::bifurcation && settings.plotMode != PlotMode::lyapunov) ||
        settings.settingsChanged) {
        refuse();
        return;
    }

    pointer::Layout layout;
    layout.targets = showCommandLine();
    graph::setColor(graph::White);
    graph::setLineStyle(graph::DottedLn, 0, graph::NormWidth);
    graph::setWriteMode(graph::XorPut);

    const SixByteReal dX = static_cast<Extended>(settings.finalParameter) - settings.initialParameter;
    const SixByteReal dY = static_cast<Extended>(settings.worldYMax) - settings.worldYMin;
    const Steps step{static_cast<Extended>(dX) / 100, static_cast<Extended>(dY) / 100};
    box.s = Selection{settings.initialParameter, settings.finalParameter, settings.worldYMin, settings.worldYMax};
    box.leftEdge = static_cast<std::int16_t>(settings.plotLeft + 1);
    box.rightEdge = settings.plotRight;
    box.upperEdge = static_cast<std::int16_t>(settings.plotTop + 1);
    box.lowerEdge = static_cast<std::int16_t>(settings.plotBottom - 1);
    settings.zoomFlag = false;

    layout.doubleTap = KeyStroke::plain(key::Enter);
    layout.drag = [step](int fromX, int fromY, int toX, int toY) {
        for (const KeyStroke k : dragKeys(box, step, fromX, fromY, toX, toY)) pointer::type(k);
    };
    const pointer::Screen screen(std::move(layout));

    for (;;) {
        drawZoomBox(graph::White);
        crt::waitForKey();
        drawZoomBox(graph::White);
        const std::uint8_t code = crt::readKey();
        Selection& s = box.s;

        switch (code) {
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
                if (!applyKey(box, code, step)) beep(refusalToneHz, refusalToneMs);
                break;
        }
    }
}
