// The system calls under files and printer, with EINTR and EAGAIN retried and the fault
// seam of the tests.
#include "platform/SystemCalls.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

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
    return retried(Call::Open, [&] { return ::mkostemp(pattern, flags); });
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
            // A descriptor that takes no more for now: wait until it does.
            pollfd ready{fd, POLLOUT, 0};
            (void)::poll(&ready, 1, 100);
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
    return retried(Call::Fsync, [&] { return ::fsync(fd); });
}

int rename(const char* from, const char* to) {
    return retried(Call::Rename, [&] { return ::rename(from, to); });
}

int truncate(int fd, off_t length) {
    return retried(Call::Truncate, [&] { return ::ftruncate(fd, length); });
}

int chmod(int fd, mode_t mode) {
    return retried(Call::Chmod, [&] { return ::fchmod(fd, mode); });
}

namespace faults {
void reset() { seam = Seam{}; }
void arm(Call kind, long k, int errnoValue) { seam.faults.push_back({kind, k, errnoValue}); }
long calls(Call kind) { return seam.calls[static_cast<std::size_t>(kind)]; }
}  // namespace faults

}  // namespace sys
