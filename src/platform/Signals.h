#pragma once
// Signals that ask the program to end: SIGTERM, SIGINT, SIGHUP and SIGQUIT.
//
// Their handlers only record the signal. The loops that poll the keyboard or wait (for
// a key, a delay, a print service, the key script) call endIfSignalled, which ends the
// program the way closing the window does: the ProgramExit unwinds to the entry point,
// which closes the data file (whole lines, flushed) and removes a temporary export
// file, and the exit code is 128 + the signal's number. SIGPIPE is ignored, so that a
// closed pipe gives EPIPE to the write that meets it instead of ending the program.
namespace platform {

void installSignalHandlers();
// The signal that asked the program to end, or 0.
int stopSignal();
// When a signal asked the program to end: one line on standard error and a ProgramExit
// with 128 + its number.
void endIfSignalled();
// The exit code of a run ended by a signal.
inline int signalExitCode(int signalNumber) { return 128 + signalNumber; }

}  // namespace platform
