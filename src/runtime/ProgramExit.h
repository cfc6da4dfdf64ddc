#pragma once
// Ending the program from anywhere: a ProgramExit unwinds to the entry point, which
// closes what is open and returns the code. Nothing below the entry point catches it.
#include <string>
#include <string_view>
#include <utility>

struct ProgramExit {
    ProgramExit(int exitCode, bool errorReport = false, std::string reportLines = {})
        : code(exitCode), leaveGraphics(errorReport), report(std::move(reportLines)) {}
    int code;
    bool leaveGraphics;  // an error report: show it on the text screen
    std::string report;  // the report's lines (CP437, each ended by '\n')
    int signalNumber = 0;  // the signal that ended the run, if one did
};

// The run-time I/O error report: one line on standard error naming the error number,
// its meaning and what was being done, then the program ends with that number as
// its exit code. The entry point shows the same report on the text screen.
[[noreturn]] void fatalIoError(int errorNumber, std::string_view what);
// The same for a failed system call: the number from the errno value (the mapping
// below) and the system's own reason added to the report.
[[noreturn]] void fatalSystemError(int errnoValue, std::string_view what);

// The DOS I/O error number that matches a POSIX errno value:
//   ENOENT 2 (file not found); ENOTDIR 3 (path not found); EMFILE, ENFILE 4 (too many
//   open files); EACCES, EPERM, EROFS, EISDIR, EEXIST 5 (access denied); everything
//   else, ENOSPC, EFBIG and EDQUOT included, 101 (disk write error).
// 103 (file not open) and 160 (device write fault) are used by the program itself.
int ioErrorFromErrno(int errnoValue);
