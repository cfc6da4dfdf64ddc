// The command and raster channels of a print, collected into one job that the
// edition's printer delivers whole at endJob (deliverJob in Printer.cpp,
// win32/Win32Printer.cpp or web/WebPrinter.cpp).
#include <string>
#include <utility>

#include "platform/Printer.h"

namespace printer {
namespace {
std::string job;  // the bytes of the job being collected
}  // namespace

void beginJob() { job.clear(); }

void writeCommand(std::string_view bytes) { job.append(bytes); }

void writeRasterByte(std::uint8_t byte) { job.push_back(static_cast<char>(byte)); }

void endJob() {
    std::string bytes;
    bytes.swap(job);
    deliverJob(std::move(bytes));
}

}  // namespace printer
