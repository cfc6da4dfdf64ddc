#pragma once
// Data files "chaos<N>.dsf": CP437 text, CR LF line ends, a "#" header per plot mode
// and fixed-width data lines. Only one is open at a time.
#include <string>
#include "runtime/Extended.h"

void openDataFile();     // chooses the name (settings.dataFileName) and creates the file
void writeDataHeader();  // the header of the current plotMode
void writeBifurcationLine(Extended parameter, Extended x);
void writeLyapunovLine(Extended parameter, Extended exponent);
void writeTimeEvolutionLine(long t, Extended x);
void writeFirstReturnLine(long t, Extended x, Extended previous);
void closeDataFile();
// Closes an open data file without reporting errors (the program is ending).
void closeDataFileQuietly();
// The name openDataFile would choose now.
std::string nextDataFileName();
