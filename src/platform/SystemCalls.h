#pragma once
// The system calls under the program's files and its printer, in one place.
//
// Each call retries EINTR (a signal that arrived meanwhile); a write also waits and
// retries on EAGAIN. A close that reports EINTR has closed the descriptor (Linux), so
// it counts as done. Every call goes through a fault seam: tests can make the k-th call
// of a kind fail with a chosen errno value, to check what the program does then.
#include <sys/types.h>

#include <cstddef>

namespace sys {

enum class Call { Open, Write, Close, Fsync, Rename, Truncate, Chmod };
inline constexpr int callKinds = 7;

int open(const char* path, int flags, mode_t mode = 0);
// mkostemp: the pattern's XXXXXX replaced by the name made.
int makeTemporary(char* pattern, int flags);
// Writes every byte; the count written, which is smaller than size only when a write
// failed (errno tells why).
std::size_t writeAll(int fd, const char* data, std::size_t size);
int close(int fd);
int fsync(int fd);
int rename(const char* from, const char* to);
int truncate(int fd, off_t length);
int chmod(int fd, mode_t mode);

// The fault seam. Calls are counted per kind from the last reset. An armed fault makes
// call number k (from 1) of its kind fail with the errno value given, without doing it
// (a close still releases the descriptor, as a failing close does; a write first writes
// half of its bytes and fails in the call after, as on a disk that fills up); several
// faults may be armed at once.
namespace faults {
void reset();  // counts to zero, no fault armed
void arm(Call kind, long k, int errnoValue);
long calls(Call kind);
}  // namespace faults

}  // namespace sys
