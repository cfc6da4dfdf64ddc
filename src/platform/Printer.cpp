// The printer port over an ordinary destination named by ORVANE_PRINTER.
//
// Provides: the ready test, the command and raster channels collected into one job, and
// delivery of each whole job at endJob, either to `lp -o raw` (started with posix_spawn and
// fixed arguments, never through a shell, the job on its standard input) or appended to a
// file in one write with O_APPEND, so that a second job lands after the first.
// Ready means: for lp, that the `lpstat` beside that `lp` says the queue (the named one
// or the default) is accepting requests; for a file, device or FIFO that exists, that it
// opens for writing without blocking (a FIFO nobody reads is not ready), and that
// descriptor carries the job that follows; for a file that does not exist yet, that its
// folder can be written, and never under /dev, where a missing device is not ready.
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
#include <climits>
#include <cstring>
#include <cstdlib>
#include <ctime>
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

// The executable `lp` on the search path, or "" when there is none.
std::string lpPath() {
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
            return candidate;
        start = end + 1;
    }
    return {};
}

bool executable(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Child processes start with the signals the program ignores back at their defaults.
void resetSignals(posix_spawnattr_t& attributes) {
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
}

constexpr int lpstatPatienceMs = 5000;

// Runs lpstat with fixed arguments, in the C locale so that its answers can be read, and
// returns what it printed (standard output and error) when it ended with status 0 within
// the time allowed; false otherwise, with the reason in `output`.
bool runLpstat(const std::string& lpstat, std::vector<std::string> arguments, std::string& output) {
    output.clear();
    arguments.insert(arguments.begin(), "lpstat");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string_view entry = *e;
        if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0) continue;
        environment.emplace_back(entry);
    }
    environment.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        output = "no pipe for lpstat";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    resetSignals(attributes);
    pid_t child = 0;
    const int spawnError = posix_spawn(&child, lpstat.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    if (spawnError != 0) {
        ::close(pipeEnds[0]);
        output = "lpstat cannot be started";
        return false;
    }
    // Read what it says until it closes its output, with a bound on the time: a print
    // server that does not answer must not hold the program.
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool timedOut = false;
    for (;;) {
        char buffer[512];
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) {
            if (output.size() < 65536) output.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) break;
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 > lpstatPatienceMs) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        output = "lpstat gave no answer within " + std::to_string(lpstatPatienceMs / 1000) + " seconds";
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first line of a text, for a one-line message.
std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "no answer" : line;
}

// Whether the print system takes jobs for the queue (the default queue when empty), as
// the lpstat of the same CUPS client says; false with the reason otherwise.
bool queueAccepts(const std::string& lp, std::string queue, std::string& reason) {
    const std::string lpstat = lp.substr(0, lp.find_last_of('/') + 1) + "lpstat";
    if (!executable(lpstat)) {
        reason = "there is no " + lpstat + " to ask whether the queue takes jobs";
        return false;
    }
    std::string output;
    if (queue.empty()) {
        // "system default destination: NAME", or "no system default destination"
        constexpr std::string_view label = "system default destination: ";
        if (!runLpstat(lpstat, {"-d"}, output) || output.rfind(label, 0) != 0) {
            reason = "there is no default print queue (lpstat -d: " + firstLine(output) + ")";
            return false;
        }
        queue = firstLine(output).substr(label.size());
    }
    // "NAME accepting requests since DATE", or "NAME not accepting requests since ..."
    if (runLpstat(lpstat, {"-a", queue}, output)) {
        const std::string accepting = queue + " accepting requests";
        for (std::size_t at = 0; at < output.size();) {
            std::size_t end = output.find('\n', at);
            if (end == std::string::npos) end = output.size();
            if (output.compare(at, accepting.size(), accepting) == 0) return true;
            at = end + 1;
        }
    }
    reason = "the print queue " + queue + " does not take jobs (lpstat -a: " + firstLine(output) + ")";
    return false;
}

// The folder a path's last name lies in.
std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Devices live under /dev: a name there that does not exist is a device that is not
// attached, never a place for a new file.
bool inDeviceFolder(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(folderOf(path).c_str(), resolved)) return false;
    const std::string folder = resolved;
    return folder == "/dev" || folder.rfind("/dev/", 0) == 0;
}

// The descriptor opened by the ready test for the job that follows it (-1: none).
int readyDescriptor = -1;

void forgetReadyDescriptor() {
    if (readyDescriptor >= 0) ::close(readyDescriptor);
    readyDescriptor = -1;
}

// Opens an existing destination for appending without ever blocking: a FIFO without a
// reader fails with ENXIO instead of waiting for one. The descriptor is made blocking
// again for the writes, which a reader takes at its own pace.
int openWithoutBlocking(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A file destination can take a job: an existing file, device or FIFO, not a directory,
// that opens for writing at once (kept open for the job), or a new file in a folder
// that can be written and is not /dev. False with the reason otherwise.
bool fileUsable(const std::string& path, std::string& reason) {
    forgetReadyDescriptor();
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            reason = "a folder";
            return false;
        }
        readyDescriptor = openWithoutBlocking(path);
        if (readyDescriptor >= 0) return true;
        reason = errno == ENXIO && S_ISFIFO(info.st_mode) ? std::string("a FIFO that nobody reads")
                                                          : std::string("not writable now: ") + std::strerror(errno);
        return false;
    }
    if (errno != ENOENT) {
        reason = std::strerror(errno);
        return false;
    }
    if (inDeviceFolder(path)) {
        reason = "no such device";
        return false;
    }
    if (stat(folderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        access(folderOf(path).c_str(), W_OK | X_OK) == 0)
        return true;
    reason = "its folder cannot be written";
    return false;
}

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

std::string job;  // the bytes of the job being collected

void appendToFile(const std::string& path, const std::string& bytes) {
    int fd = readyDescriptor;
    readyDescriptor = -1;
    if (fd < 0) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) fd = openWithoutBlocking(path);
        else if (errno == ENOENT && !inDeviceFolder(path))
            fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        else if (errno == ENOENT)
            errno = ENODEV;
    }
    if (fd < 0) fatalSystemError(errno, "opening the printer " + path);
    IgnoreBrokenPipe guard;  // a reader that goes away gives EPIPE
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

constexpr int deviceWriteFault = 160;

void sendToLp(const std::string& lp, const std::string& queue, const std::string& bytes) {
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
    posix_spawnattr_t attributes;
    resetSignals(attributes);
    pid_t child = 0;
    int spawnError = posix_spawn(&child, lp.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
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

}  // namespace

bool ready() {
    // A destination that is set but cannot be used is named on the console, so that a
    // "not ready" printer with a setting behind it is never a mystery.
    Destination d = destination();
    switch (d.kind) {
        case Destination::Lp: {
            forgetReadyDescriptor();
            const std::string lp = lpPath();
            if (lp.empty()) {
                std::fprintf(stderr,
                             "orvane: ORVANE_PRINTER asks for lp, but no lp command is installed (cups-client)\n");
                return false;
            }
            std::string reason;
            if (queueAccepts(lp, d.queue, reason)) return true;
            std::fprintf(stderr, "orvane: printer not ready: %s\n", reason.c_str());
            return false;
        }
        case Destination::File: {
            std::string reason;
            if (fileUsable(d.path, reason)) return true;
            std::fprintf(stderr, "orvane: printer not ready: ORVANE_PRINTER names %s: %s\n", d.path.c_str(),
                         reason.c_str());
            return false;
        }
        case Destination::None: break;
    }
    return false;
}

void beginJob() { job.clear(); }  // a descriptor from the ready test stays for this job

void writeCommand(std::string_view bytes) { job.append(bytes); }

void writeRasterByte(std::uint8_t byte) { job.push_back(static_cast<char>(byte)); }

void endJob() {
    std::string bytes;
    bytes.swap(job);
    if (bytes.empty()) {
        forgetReadyDescriptor();
        return;
    }
    Destination d = destination();
    switch (d.kind) {
        case Destination::Lp: {
            const std::string lp = lpPath();
            if (lp.empty()) fatalIoError(deviceWriteFault, "printing with lp: no lp command");
            sendToLp(lp, d.queue, bytes);
            break;
        }
        case Destination::File: appendToFile(d.path, bytes); break;
        case Destination::None: fatalIoError(deviceWriteFault, "printing without a printer"); break;
    }
}

}  // namespace printer
