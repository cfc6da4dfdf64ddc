/*
 * Ends the program with a run-time I/O error report. fatalSystemError adds the system's reason to
 * the text and maps errno through ioErrorFromErrno before handing over to fatalIoError.
 * fatalIoError writes one line to standard error and throws a ProgramExit whose code is the error
 * number, carrying a CP437 copy for the text screen.
 */
#include "runtime/ProgramExit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/Cp437.h"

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
        case EFBIG: return 101;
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

// Text from the system (file names, reasons) for the text screen: UTF-8 turned into
// CP437 where it has the character, '?' elsewhere.
std::string consoleText(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the count of continuation bytes: 0xC3 gives 1, 0xE2 gives 2. A stray
        // continuation byte or 0xF8 and above gives -1 and becomes '?'.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        ++i;
        if (extra < 0) {
            out += '?';
            continue;
        }
        // Keeps only the lead byte's payload bits. For é (C3 A9): 0xC3 & 0x1F = 3, then (3 << 6) |
        // 0x29 = 0xE9.
        if (extra) c &= 0x3Fu >> extra;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        // Control codes and DEL become '?', as does any character that fromCodePoint rejects.
        const int byte = c < 0x20 || c == 0x7F ? -1 : cp437::fromCodePoint(c);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}
}  // namespace

void fatalIoError(int errorNumber, std::string_view what) {
    std::fprintf(stderr, "Runtime error %d: %s (%.*s)\n", errorNumber, ioErrorText(errorNumber),
                 static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    // Setting leaveGraphics marks this exit as an error report for the entry point to show.
    ProgramExit exit{errorNumber, true, {}};
    exit.report = "Runtime error " + std::to_string(errorNumber) + ": " + ioErrorText(errorNumber) + "\n";
    exit.report += consoleText(what) + "\n";
    throw exit;
}

void fatalSystemError(int errnoValue, std::string_view what) {
    std::string detail(what);
    detail += ": ";
    detail += std::strerror(errnoValue);
    fatalIoError(ioErrorFromErrno(errnoValue), detail);
}
