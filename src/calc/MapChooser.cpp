// The map chooser: a text-mode list of the catalogue's maps inside an exploding box. A
// digit 1, 2, ... makes that map current; Esc leaves the current map and its texts as
// they were.
#include <string>

#include "calc/Panels.h"
#include "calc/Screens.h"
#include "state/Settings.h"
#include "state/Texts.h"
#include "maps/MapCatalogue.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/KeyCodes.h"
#include "platform/Pointer.h"
#include "platform/TextBox.h"

namespace {

// The title on the top edge and the way out on the bottom edge, each at its column in
// either language.
struct EdgeText {
    Text text;
    int englishColumn, portugueseColumn;
};
constexpr EdgeText title{{" CHOOSE A MAP ", " ESCOLHA UM MAPA "}, 35, 32};
constexpr EdgeText cancel{{" Press ESC to cancel ", " Aperte ESC para cancelar "}, 30, 27};

void writeEdgeText(const EdgeText& edge, int row) {
    crt::gotoXY(settings.english ? edge.englishColumn : edge.portugueseColumn, row);
    crt::write(shown(edge.text));
}

// One row per map, two lines apart, and a digit key for each: the rows must fit the box.
constexpr int mapCount = static_cast<int>(mapCatalogue.size());
static_assert(mapCount <= 9 && 2 * mapCount + 2 <= 23, "the chooser's box holds nine maps at most");

}  // namespace

void chooseMap() {
    graph::restoreCrtMode();
    hideTextCursor();
    explodeBox(2, 2, 23, 78, 0x7F);

    crt::textBackground(graph::LightGray);
    crt::textColor(graph::Yellow);
    writeEdgeText(title, 1);
    writeEdgeText(cancel, 25);

    // Each row is a target for its digit; the cancel line for Esc.
    pointer::Layout layout;
    layout.targets.push_back({pointer::textCellArea(25, 1, 80), pointer::KeyStroke::plain(key::Esc)});
    crt::textColor(graph::Red);
    for (int i = 1; i <= mapCount; ++i) {
        const int row = 2 * i + 2;
        pointer::Area area = pointer::textCellArea(row, 2, 77);
        area.top -= 8;  // half the blank row above and below
        area.bottom += 8;
        layout.targets.push_back({area, pointer::KeyStroke::plain(static_cast<std::uint8_t>('0' + i))});
        crt::gotoXY(2, row);
        crt::write(i, 2);
        crt::write(": ");
    }
    crt::textColor(graph::White);
    for (int i = 1; i <= mapCount; ++i) {
        const MapEntry& entry = mapCatalogue[i - 1];
        crt::gotoXY(8, 2 * i + 2);
        crt::write(entry.name(settings.english));
        crt::gotoXY(22, 2 * i + 2);
        crt::write(entry.formula);
    }

    const pointer::Screen screen(std::move(layout));
    for (;;) {
        const std::uint8_t key = crt::readKey();
        if (key == key::Esc) break;
        if (key >= '1' && key < '1' + mapCount) {
            const MapEntry& entry = mapCatalogue[key - '1'];
            settings.mapKind = entry.kind;
            entry.selectMapTexts();
            break;
        }
    }

    graph::setGraphMode(graph::getGraphMode());
}
