// The printer port over an ordinary destination named by ORVANE_PRINTER.
//
// Provides: the ready test, the command and raster channels collected into one job, and
// delivery of each whole job at endJob, either to `lp -o raw` (started with posix_spawn and
// fixed arguments, never through a shell, the job on its standard input) or appended to a
// file with O_APPEND, so that a second job lands after the first; a file whose write
// fails part-way is cut back to its length before the job, so that it holds whole jobs
// only. lp and lpstat run within a time limit each (10 and 5 seconds by default),
// reading their output and waiting for their end included; past it they are ended.
// Ready means: for lp, that the `lpstat` beside that `lp` says the queue (the named one
// or the default) is accepting requests; for a file, device or FIFO that exists, that it
// opens for writing without blocking (a FIFO nobody reads is not ready), and that
// descriptor carries the job that follows; for a file that does not exist yet, that its
// folder can be written, and never under /dev, where a missing device is not ready.
// Does not: look at any status beyond "the destination can take a job", retry a job, or keep a
// descriptor open between jobs. A destination that fails while a job is delivered ends the
// program with the I/O error report (fatalIoError).
#include "platform/Printer.h"

#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Signals.h"
#include "platform/SystemCalls.h"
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

// How long lp and lpstat may take, reading their output and waiting for their end
// included (ORVANE_LP_TIMEOUT, ORVANE_LPSTAT_TIMEOUT, in seconds).
struct TimeLimits {
    long lpMs = 10000;
    long lpstatMs = 5000;
};
TimeLimits limits;

std::string secondsText(long ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + (ms == 1000 ? " second" : " seconds");
}

long nowMs() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ends a child that is past its time or no longer wanted, and reaps it.
void endChild(pid_t child) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Waits up to 100 ms, and no later than the deadline, for the descriptor to be ready
// for `events`. Ends the child and the program when a signal asks for it. False once
// the deadline has passed.
bool awaitDescriptor(int fd, short events, long deadlineMs, pid_t child) {
    if (platform::stopSignal()) {
        endChild(child);
        platform::endIfSignalled();
    }
    const long left = deadlineMs - nowMs();
    if (left <= 0) return false;
    pollfd ready{fd, events, 0};
    (void)poll(&ready, 1, static_cast<int>(std::min(left, 100L)));
    return true;
}

// Waits for the child's end until the deadline: true with its status, or false once
// the deadline has passed, the child then ended by force.
bool awaitChild(pid_t child, long deadlineMs, int& status) {
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) return false;
        if (platform::stopSignal()) {
            endChild(child);
            platform::endIfSignalled();
        }
        if (nowMs() >= deadlineMs) {
            endChild(child);
            return false;
        }
        const timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
}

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
    // Read what it says until it closes its output, then wait for its end, both within
    // the time limit: a print server that does not answer must not hold the program.
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    const long deadlineMs = nowMs() + limits.lpstatMs;
    bool inTime = true;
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
        if (!awaitDescriptor(pipeEnds[0], POLLIN, deadlineMs, child)) {
            inTime = false;
            endChild(child);
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (inTime) inTime = awaitChild(child, deadlineMs, status);
    if (!inTime) {
        output = "lpstat gave no answer within " + secondsText(limits.lpstatMs) + "; it was ended";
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
    if (readyDescriptor >= 0) (void)sys::close(readyDescriptor);
    readyDescriptor = -1;
}

// Opens an existing destination for appending without ever blocking: a FIFO without a
// reader fails with ENXIO instead of waiting for one. The descriptor is made blocking
// again for the writes, which a reader takes at its own pace.
int openWithoutBlocking(const std::string& path) {
    const int fd = sys::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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


// Appends the whole job, or nothing: when a write fails part-way, a file is cut back to
// its length before the job (a device or FIFO cannot take bytes back), and the error
// ends the program; the report says when even the cut-back failed.
void appendToFile(const std::string& path, const std::string& bytes) {
    int fd = readyDescriptor;
    readyDescriptor = -1;
    if (fd < 0) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) fd = openWithoutBlocking(path);
        else if (errno == ENOENT && !inDeviceFolder(path))
            fd = sys::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        else if (errno == ENOENT)
            errno = ENODEV;
    }
    if (fd < 0) fatalSystemError(errno, "opening the printer " + path);
    struct stat info {};
    const bool ordinary = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const off_t before = ordinary ? info.st_size : 0;
    // After a failure: the file as it was before the job, or why it could not be.
    auto cutBack = [&]() -> std::string {
        if (!ordinary) return {};
        if (sys::truncate(fd, before) == 0) return {};
        return "; it could not be cut back to its " + std::to_string(static_cast<long long>(before)) +
               " bytes before the job (" + std::strerror(errno) + "): part of the job is left in it";
    };
    IgnoreBrokenPipe guard;  // a reader that goes away gives EPIPE
    int error = 0;
    std::string trouble;
    if (sys::writeAll(fd, bytes.data(), bytes.size()) != bytes.size()) {
        error = errno;
        trouble = cutBack();
    } else if (ordinary && sys::fsync(fd) != 0 && errno != EINVAL) {
        // The job has reached the disk before it counts as printed (EINVAL: a file
        // that cannot be synchronised, such as a special file).
        error = errno;
        trouble = cutBack();
    }
    if (sys::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) fatalSystemError(error, "printing to " + path + trouble);
}

constexpr int deviceWriteFault = 160;

// One raw job for lp on its standard input. lp's writing and its end both fall within
// the time limit; past it lp is ended and the job has failed.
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

    const long deadlineMs = nowMs() + limits.lpMs;
    bool inTime = true;
    int writeError = 0;
    {
        IgnoreBrokenPipe guard;
        fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(pipeEnds[1], bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                if (awaitDescriptor(pipeEnds[1], POLLOUT, deadlineMs, child)) continue;
                inTime = false;
                endChild(child);
                break;
            }
            writeError = n < 0 ? errno : EIO;
            break;
        }
        ::close(pipeEnds[1]);
    }
    int status = 0;
    if (inTime) inTime = awaitChild(child, deadlineMs, status);
    if (!inTime)
        fatalIoError(deviceWriteFault, "printing with lp: lp did not take the job within " +
                                           secondsText(limits.lpMs) + "; it was ended");
    bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (writeError != 0 || !succeeded) fatalIoError(deviceWriteFault, "printing with lp");
}

// A time limit in seconds: a decimal number from 0.001 to 86400, in milliseconds; 0
// when the text is not one.
long limitMs(const std::string& text) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.') || text.front() == '.' || text.back() == '.')
        return 0;
    const double seconds = std::strtod(text.c_str(), nullptr);
    if (!(seconds >= 0.001 && seconds <= 86400)) return 0;
    return static_cast<long>(seconds * 1000 + 0.5);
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

bool readTimeLimits(std::string& error) {
    limits = TimeLimits{};
    struct Setting {
        const char* name;
        long TimeLimits::*field;
    };
    for (const Setting setting : {Setting{"ORVANE_LP_TIMEOUT", &TimeLimits::lpMs},
                                  Setting{"ORVANE_LPSTAT_TIMEOUT", &TimeLimits::lpstatMs}}) {
        const char* value = std::getenv(setting.name);
        if (!value || !*value) continue;
        const long ms = limitMs(value);
        if (ms == 0) {
            error = std::string(setting.name) + " must be a time in seconds from 0.001 to 86400, not \"" + value + "\"";
            return false;
        }
        limits.*setting.field = ms;
    }
    return true;
}

// A descriptor from the ready test stays for the job that follows it.
void deliverJob(std::string bytes) {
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
