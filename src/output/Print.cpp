// The screen print: the whole graphics screen, one bit per pixel, as a PCL raster job.
// The screen is read back pixel by pixel while the job is written, so the printing
// message in the message strip is part of the picture. Each screen column becomes one
// raster row, its bottom pixel first: the page shows the screen turned a quarter turn.
#include "output/Print.h"

#include <cstdint>
#include <string>

#include "layout/ScreenRegions.h"
#include "state/Settings.h"
#include "state/Texts.h"
#include "platform/Crt.h"
#include "platform/Pointer.h"
#include "platform/Graph.h"
#include "platform/Printer.h"
#include "runtime/Cp437.h"

namespace {

constexpr char esc = '\x1B';

// Reads one whole key, the scan code of an extended key included.
void discardKey() {
    const pointer::Screen screen(pointer::anyKeyLayout());
    if (crt::readKey() == 0) crt::readKey();
}

// One raster row: screen column x, groups of eight pixels from the bottom of the
// screen up, the lowest pixel of a group in the most significant bit.
void sendColumn(int x, int groups) {
    for (int k = groups - 1; k >= 0; --k) {
        std::uint8_t byte = 0;
        for (int b = 0; b < 8; ++b)
            if (graph::getPixel(x, 8 * k + b) != 0) byte |= static_cast<std::uint8_t>(1u << b);
        printer::writeRasterByte(byte);
    }
}

}  // namespace

namespace {

constexpr Text notReady{"Printer not ready! Process aborted!  Press any key ..."_cp,
                        "Impressora nao responde! Processo terminado!  Aperte qualquer tecla ..."_cp};
constexpr Text printing{"Printing! Please wait..."_cp, "Imprimindo! Por favor, espere..."_cp};

}  // namespace

void printScreen() {
    if (!printer::ready()) {
        showMessage(shown(notReady), 20, graph::White);
        discardKey();
        return;
    }
    showMessage(shown(printing), 50, graph::White);
    // The job is sent in one piece at the end and can take a while (a print server):
    // the message is seen before that.
    crt::showScreen();
    // showMessage leaves the whole screen as the viewport, so getPixel reads the screen.
    const int groups = (settings.maxY + 1) / 8;
    const std::string rowCommand = std::string{esc} + "*b" + std::to_string(groups) + "W";

    printer::beginJob();
    printer::writeCommand(std::string{esc} + "E");
    printer::writeCommand(std::string{esc} + "*t100R");
    printer::writeCommand(std::string{esc} + "*r0A");
    for (int x = 0; x <= settings.maxX; ++x) {
        printer::writeCommand(rowCommand);
        sendColumn(x, groups);
    }
    printer::writeCommand(std::string{esc} + "*rB");
    printer::writeCommand("\f");
    printer::writeCommand(std::string{esc} + "E");
    printer::endJob();
}
