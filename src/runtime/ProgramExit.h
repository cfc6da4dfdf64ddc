#pragma once
// Ending the program from anywhere: a ProgramExit unwinds to the entry point, which
// closes what is open and returns the code. Nothing below the entry point catches it.
#include <string_view>

struct ProgramExit {
    int code;
};

// The run-time I/O error report: one line on standard error naming the error number,
// its meaning and what was being done, then the program ends with that number as
// its exit code.
[[noreturn]] void fatalIoError(int errorNumber, std::string_view what);

// The DOS I/O error number that matches a POSIX errno value
// (2 file not found, 3 path not found, 4 too many open files, 5 access denied,
// 101 disk write error, ...).
int ioErrorFromErrno(int errnoValue);
