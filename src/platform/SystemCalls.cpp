// The system calls under files and printer, with EINTR and EAGAIN retried and the fault
// seam of the tests.
#include "platform/SystemCalls.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// The calls under their own names, so that none is mistaken for the wrappers below.
#ifdef _WIN32
// The C runtime's equivalents of the POSIX calls.
namespace {
int makeTemporaryFile(char* pattern, int) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        if (_mktemp_s(name.data(), name.size() + 1) != 0) return -1;
        const int fd = ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) {
            std::copy(name.begin(), name.end(), pattern);
            return fd;
        }
    }
    return -1;
}
int setMode(int, mode_t) { return 0; }  // no permission bits
int syncFile(int fd) { return ::_commit(fd); }
int cutFile(int fd, long long size) { return ::_chsize_s(fd, size); }
// Replaces the target when it exists, as rename does on POSIX systems.
int renameOver(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}
void waitUntilWritable(int) { Sleep(1); }
}  // namespace
#else
namespace {
int makeTemporaryFile(char* pattern, int flags) { return ::mkostemp(pattern, flags); }
int setMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int syncFile(int fd) { return ::fsync(fd); }
int cutFile(int fd, off_t size) { return ::ftruncate(fd, size); }
int renameOver(const char* from, const char* to) { return ::rename(from, to); }
void waitUntilWritable(int fd) {
    pollfd ready{fd, POLLOUT, 0};
    (void)::poll(&ready, 1, 100);
}
}  // namespace
#endif

namespace sys {
namespace {

struct Fault {
    Call kind;
    long k;
    int errnoValue;
};
struct Seam {
    std::array<long, callKinds> calls{};
    std::vector<Fault> faults;
};
Seam seam;

// Counts the call; the errno value it must fail with, or 0.
int injected(Call kind) {
    const long n = ++seam.calls[static_cast<std::size_t>(kind)];
    for (const Fault& fault : seam.faults)
        if (fault.kind == kind && fault.k == n) return fault.errnoValue;
    return 0;
}

int fail(int errnoValue) {
    errno = errnoValue;
    return -1;
}

// Runs a call, counted and retried while it is interrupted.
template <class Action>
int retried(Call kind, Action action) {
    for (;;) {
        const int fault = injected(kind);
        const int result = fault ? fail(fault) : action();
        if (result < 0 && errno == EINTR) continue;
        return result;
    }
}

}  // namespace

int open(const char* path, int flags, mode_t mode) {
    return retried(Call::Open, [&] { return ::open(path, flags, mode); });
}

int makeTemporary(char* pattern, int flags) {
    return retried(Call::Open, [&] { return makeTemporaryFile(pattern, flags); });
}

std::size_t writeAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    int failNext = 0;  // an injected fault that follows its short write
    while (done < size) {
        const int fault = injected(Call::Write);
        ssize_t n;
        if (failNext) {
            n = fail(std::exchange(failNext, 0));
        } else if (fault && size - done >= 2) {
            // As a disk that fills up: part of the bytes, then the error.
            n = ::write(fd, data + done, (size - done) / 2);
            if (n > 0) failNext = fault;
            else n = fail(fault);
        } else {
            n = fault ? fail(fault) : ::write(fd, data + done, size - done);
        }
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitUntilWritable(fd);  // a descriptor that takes no more for now
            continue;
        }
        if (n == 0) errno = EIO;
        break;
    }
    return done;
}

int close(int fd) {
    const int fault = injected(Call::Close);
    int result = ::close(fd);
    if (fault) result = fail(fault);
    // After EINTR the descriptor is gone all the same (Linux): closing it again could
    // close another file opened meanwhile.
    return result < 0 && errno == EINTR ? 0 : result;
}

int fsync(int fd) {
    return retried(Call::Fsync, [&] { return syncFile(fd); });
}

int rename(const char* from, const char* to) {
    return retried(Call::Rename, [&] { return renameOver(from, to); });
}

int truncate(int fd, off_t length) {
    return retried(Call::Truncate, [&] { return cutFile(fd, length); });
}

int chmod(int fd, mode_t mode) {
    return retried(Call::Chmod, [&] { return setMode(fd, mode); });
}

namespace faults {
void reset() { seam = Seam{}; }
void arm(Call kind, long k, int errnoValue) { seam.faults.push_back({kind, k, errnoValue}); }
long calls(Call kind) { return seam.calls[static_cast<std::size_t>(kind)]; }
}  // namespace faults

}  // namespace sys
