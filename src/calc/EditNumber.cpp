// The numeric field editor: the user types a number in place on the graphics screen,
// where the old value stood, and gets its value back.
//
// Accepted keys: digits, '-', '.' or ',' (both type the decimal point), Backspace and Enter; everything else, extended
// keys byte by byte, is ignored. A point typed first shows as "0."; only one point per
// entry, even after it has been erased again. Backspace with nothing typed does nothing.
// A key whose character would not fit (more than 255 characters, or past the right edge
// of the viewport) is ignored as well.
#include <string>

#include "calc/Screens.h"
#include "calc/TypedNumber.h"
#include "platform/Crt.h"
#include "platform/Pointer.h"
#include "platform/Graph.h"
#include "platform/KeyCodes.h"
#include "runtime/NumberText.h"

namespace {
constexpr int cellWidth = 8;      // the 8x8 default font
constexpr std::size_t maxLength = 255;
}  // namespace

TypedNumber typeNumber(int x, int y) {
    graph::setColor(graph::White);
    TypedNumber result;
    std::string& text = result.text;
    bool dotSeen = false;
    const graph::ViewPort view = graph::getViewSettings();
    const int rightEdge = view.x2 - view.x1;
    // A tap off the field ends the number as Enter does.
    pointer::Layout typing = pointer::anyKeyLayout();
    typing.numberEntry = true;
    const pointer::Screen screen(std::move(typing));

    for (;;) {
        int advance = cellWidth;
        char key = static_cast<char>(crt::readKey());
        if (key == ',') key = '.';  // the decimal comma of Portuguese and of many keypads
        if (dotSeen && key == '.') continue;
        if (key == static_cast<char>(key::Enter)) break;
        if (key == static_cast<char>(key::Backspace)) {
            if (text.empty()) continue;
            x -= cellWidth;
            const std::string removed(1, text.back());
            text.pop_back();
            graph::setColor(graph::Black);
            graph::outTextXY(x, y, removed);
            graph::setColor(graph::White);
            continue;
        }
        if (key != '-' && key != '.' && (key < '0' || key > '9')) continue;

        // A point typed first stands for "0." and the next character goes two cells on.
        const bool leadingPoint = key == '.' && text.empty();
        const std::string piece = leadingPoint ? std::string("0.") : std::string(1, key);
        if (leadingPoint) advance = 2 * cellWidth;
        if (text.size() + piece.size() > maxLength) continue;
        if (x + static_cast<int>(piece.size()) * cellWidth - 1 > rightEdge) continue;
        if (key == '.') dotSeen = true;
        text += piece;
        graph::outTextXY(x, y, piece);
        x += advance;
    }

    const std::optional<Extended> value = parseNumber(text);
    result.isNumber = value.has_value();
    result.value = value.value_or(Extended(0));
    graph::setColor(graph::White);
    return result;
}

Extended editNumber(int x, int y, bool& isNumber) {
    const TypedNumber typed = typeNumber(x, y);
    isNumber = typed.isNumber;
    return typed.value;
}

Extended editNumber(int x, int y) {
    bool isNumber = false;
    return editNumber(x, y, isNumber);
}
