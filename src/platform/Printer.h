#pragma once
// The printer port. The destination comes from the ORVANE_PRINTER setting:
//   unset or empty   no printer: never ready;
//   "lp" or "lp:Q"   each print job goes to `lp -o raw` (queue Q), as one job;
//   anything else    a file path; each job is appended to the file, whole.
// A job's bytes are collected between beginJob and endJob and delivered at endJob, so
// that one print is one job at the destination. A destination that fails ends the
// program with the I/O error report.
#include <cstdint>
#include <string>
#include <string_view>

namespace printer {

// A host that takes whole jobs itself (the browser edition offers each job as a file
// and the page for printing): while one is set the printer is always ready and endJob
// hands every job to it instead of ORVANE_PRINTER's destination. None by default.
using JobSink = void (*)(const std::string& job);
void setJobSink(JobSink sink);

bool ready();                           // the ready (not busy) bit of the port's status
void beginJob();
void writeCommand(std::string_view bytes);  // the command channel (the LPT1 device)
void writeRasterByte(std::uint8_t byte);    // the raster channel (one byte per call)
void endJob();

}  // namespace printer
