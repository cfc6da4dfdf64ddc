#include "runtime/ProgramExit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int ioErrorFromErrno(int e) {
    switch (e) {
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST: return 5;
        case ENOSPC:
        case EFBIG:
        case EDQUOT: return 101;
        default: return 101;
    }
}

namespace {
const char* ioErrorText(int n) {
    switch (n) {
        case 2: return "File not found";
        case 3: return "Path not found";
        case 4: return "Too many open files";
        case 5: return "File access denied";
        case 100: return "Disk read error";
        case 101: return "Disk write error";
        case 102: return "File not assigned";
        case 103: return "File not open";
        case 160: return "Device write fault";
        default: return "I/O error";
    }
}
}  // namespace

void fatalIoError(int errorNumber, std::string_view what) {
    std::fprintf(stderr, "Runtime error %d: %s (%.*s)\n", errorNumber, ioErrorText(errorNumber),
                 static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    throw ProgramExit{errorNumber, true};
}

void fatalSystemError(int errnoValue, std::string_view what) {
    std::string detail(what);
    detail += ": ";
    detail += std::strerror(errnoValue);
    fatalIoError(ioErrorFromErrno(errnoValue), detail);
}
