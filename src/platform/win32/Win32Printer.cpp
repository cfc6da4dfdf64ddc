// The printer port on Windows, over the file or device named by ORVANE_PRINTER: a file
// (each job appended, whole), a port such as LPT1, or a shared printer's \\host\queue
// (which takes the job's bytes as they are, as "copy /b" gives them).
//
// Ready means the destination opens for writing: an existing file or device opens, or,
// for a file that does not exist yet, its folder exists. A destination that fails while
// a job is delivered ends the program with the I/O error report. No setting: never ready.
#include "platform/Printer.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/ProgramExit.h"

namespace printer {
namespace {

constexpr int deviceWriteFault = 160;

std::string destination() {
    const char* value = std::getenv("ORVANE_PRINTER");
    return value ? value : "";
}

std::string systemMessage(DWORD error) {
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                   text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : message;
}

int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

// The folder part of a path, "." when it has none.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "." : ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

HANDLE openExisting(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// No print service is started on Windows: nothing to limit.
bool readTimeLimits(std::string&) { return true; }

bool ready() {
    const std::string path = destination();
    if (path.empty()) return false;
    HANDLE h = openExisting(path);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
        const DWORD folder = GetFileAttributesA(folderOf(path).c_str());
        if (folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY)) return true;
    }
    std::fprintf(stderr, "orvane: printer not ready: ORVANE_PRINTER names %s: %s\n", path.c_str(),
                 systemMessage(error).c_str());
    return false;
}

void deliverJob(std::string bytes) {
    if (bytes.empty()) return;
    const std::string path = destination();
    if (path.empty()) fatalIoError(deviceWriteFault, "printing without a printer");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) fatalSystemError(errnoOf(GetLastError()), "opening the printer " + path);
    // A file gets the job after the ones before it; a port or a queue takes it as it comes.
    if (GetFileType(h) == FILE_TYPE_DISK) {
        LARGE_INTEGER zero{};
        SetFilePointerEx(h, zero, nullptr, FILE_END);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            CloseHandle(h);
            fatalSystemError(errnoOf(error), "printing to " + path);
        }
        done += written;
    }
    if (!CloseHandle(h)) fatalSystemError(errnoOf(GetLastError()), "printing to " + path);
}

}  // namespace printer
