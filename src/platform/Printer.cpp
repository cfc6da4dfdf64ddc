// The printer port over an ordinary destination named by ORVANE_PRINTER.
//
// Provides: the ready test, the command and raster channels collected into one job, and
// delivery of each whole job at endJob, either to `lp -o raw` (started with posix_spawn and
// fixed arguments, never through a shell, the job on its standard input) or appended to a
// file in one write with O_APPEND, so that a second job lands after the first.
// Does not: look at any status beyond "the destination can take a job", retry, or keep a
// descriptor open between jobs. A destination that fails while a job is delivered ends the
// program with the I/O error report (fatalIoError).
#include "platform/Printer.h"

#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/ProgramExit.h"

extern char** environ;

namespace printer {
namespace {

// What the ORVANE_PRINTER setting names.
struct Destination {
    enum Kind { None, Lp, File } kind = None;
    std::string queue;  // Lp: the queue, empty for the default one
    std::string path;   // File: the file to append to
};

Destination destination() {
    Destination d;
    const char* value = std::getenv("ORVANE_PRINTER");
    if (!value || !*value) return d;
    std::string text = value;
    if (text == "lp") {
        d.kind = Destination::Lp;
    } else if (text.rfind("lp:", 0) == 0) {
        d.kind = Destination::Lp;
        d.queue = text.substr(3);
    } else {
        d.kind = Destination::File;
        d.path = text;
    }
    return d;
}

#ifndef __EMSCRIPTEN__
// An executable `lp` on the search path.
bool lpAvailable() {
    const char* pathValue = std::getenv("PATH");
    std::string path = pathValue ? pathValue : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        // An empty entry names the current directory.
        std::string candidate = (end > start ? path.substr(start, end - start) : std::string(".")) + "/lp";
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

#endif

// A file destination can take a job: an existing file (or device) that is not a
// directory and can be written, or a new file in a directory that can be written.
bool fileUsable(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return !S_ISDIR(info.st_mode) && access(path.c_str(), W_OK) == 0;
    if (errno != ENOENT) return false;
    std::size_t slash = path.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           access(directory.c_str(), W_OK | X_OK) == 0;
}

std::string job;  // the bytes of the job being collected
JobSink jobSink = nullptr;

void appendToFile(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fatalSystemError(errno, "opening the printer " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            ::close(fd);
            fatalSystemError(error, "printing to " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) fatalSystemError(errno, "printing to " + path);
}

#ifdef __EMSCRIPTEN__
// A page starts no processes: there is no lp to print with.
bool lpAvailable() { return false; }
constexpr int deviceWriteFault = 160;
void sendToLp(const std::string&, const std::string&) { fatalIoError(deviceWriteFault, "printing with lp"); }
#else
// Ignores SIGPIPE while it lives, so that an lp that ends early gives EPIPE instead of
// ending the program.
class IgnoreBrokenPipe {
public:
    IgnoreBrokenPipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~IgnoreBrokenPipe() { sigaction(SIGPIPE, &previous_, nullptr); }

private:
    struct sigaction previous_ {};
};

constexpr int deviceWriteFault = 160;

void sendToLp(const std::string& queue, const std::string& bytes) {
    std::vector<std::string> arguments = {"lp", "-o", "raw"};
    if (!queue.empty()) {
        arguments.push_back("-d");
        arguments.push_back(queue);
    }
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) fatalSystemError(errno, "starting lp");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    // lp reports its request id on standard output; keep it off the program's console.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawnError = posix_spawnp(&child, "lp", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    if (spawnError != 0) {
        ::close(pipeEnds[1]);
        fatalSystemError(spawnError, "starting lp");
    }

    int writeError = 0;
    {
        IgnoreBrokenPipe guard;
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(pipeEnds[1], bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                writeError = n < 0 ? errno : EIO;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(pipeEnds[1]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) fatalSystemError(errno, "waiting for lp");
    }
    bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (writeError != 0 || !succeeded) fatalIoError(deviceWriteFault, "printing with lp");
}

#endif

}  // namespace

void setJobSink(JobSink sink) { jobSink = sink; }

bool ready() {
    if (jobSink) return true;
    // A destination that is set but cannot be used is named on the console, so that a
    // "not ready" printer with a setting behind it is never a mystery.
    Destination d = destination();
    switch (d.kind) {
        case Destination::Lp:
            if (lpAvailable()) return true;
            std::fprintf(stderr, "orvane: ORVANE_PRINTER asks for lp, but no lp command is installed (cups-client)\n");
            return false;
        case Destination::File:
            if (fileUsable(d.path)) return true;
            std::fprintf(stderr, "orvane: ORVANE_PRINTER names %s, which cannot be written\n", d.path.c_str());
            return false;
        case Destination::None: break;
    }
    return false;
}

void beginJob() { job.clear(); }

void writeCommand(std::string_view bytes) { job.append(bytes); }

void writeRasterByte(std::uint8_t byte) { job.push_back(static_cast<char>(byte)); }

void endJob() {
    std::string bytes;
    bytes.swap(job);
    if (bytes.empty()) return;
    if (jobSink) {
        jobSink(bytes);
        return;
    }
    Destination d = destination();
    switch (d.kind) {
        case Destination::Lp: sendToLp(d.queue, bytes); break;
        case Destination::File: appendToFile(d.path, bytes); break;
        case Destination::None: fatalIoError(deviceWriteFault, "printing without a printer"); break;
    }
}

}  // namespace printer
