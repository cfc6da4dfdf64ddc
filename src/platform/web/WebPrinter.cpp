// The printer port of the browser edition: the page is the printer. It is always ready;
// each whole job is kept as orvaneN.pcl (the next free number) in the program's folder,
// where the page lists it for download, and the page opens the browser's print dialog
// with the printed picture.
#include <emscripten.h>

#include <string>

#include "platform/Files.h"
#include "platform/Printer.h"

// A print job was saved under this name in the program's folder.
EM_JS(void, orvane_page_printed, (const char* name), { Module.orvanePage.printed(UTF8ToString(name)); });

namespace printer {
// No print service runs beside the page: nothing to limit.
bool readTimeLimits(std::string&) { return true; }

bool ready() { return true; }

void deliverJob(std::string bytes) {
    if (bytes.empty()) return;
    for (int n = 1; n < 100000; ++n) {
        const std::string name = "orvane" + std::to_string(n) + ".pcl";
        files::OutputFile file;
        if (!file.createNew(name)) continue;
        file.write(bytes);
        file.close();
        orvane_page_printed(name.c_str());
        return;
    }
}

}  // namespace printer
