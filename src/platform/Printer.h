#pragma once
// The printer port. The destination comes from the ORVANE_PRINTER setting:
//   unset or empty   no printer: never ready;
//   "lp" or "lp:Q"   each print job goes to `lp -o raw` (queue Q), as one job;
//   anything else    a file path; each job is appended to the file, whole.
// A job's bytes are collected between beginJob and endJob and delivered at endJob, so
// that one print is one job at the destination, whole or not at all (a file printer is
// cut back to its length before a job that fails). A destination that fails ends the
// program with the I/O error report. lp and lpstat each have a time limit (10 and 5
// seconds, or ORVANE_LP_TIMEOUT and ORVANE_LPSTAT_TIMEOUT): past it they are ended, a
// job fails with 160 and a queue is not ready.
#include <cstdint>
#include <string>
#include <string_view>

namespace printer {

// Reads the time limits of lp and lpstat from the environment; false, with the reason,
// when a setting is not a time in seconds.
bool readTimeLimits(std::string& error);
bool ready();                           // the ready (not busy) bit of the port's status
void beginJob();
void writeCommand(std::string_view bytes);  // the command channel (the LPT1 device)
void writeRasterByte(std::uint8_t byte);    // the raster channel (one byte per call)
void endJob();

// The edition's delivery of one whole job (empty when the print wrote nothing).
void deliverJob(std::string bytes);

}  // namespace printer
