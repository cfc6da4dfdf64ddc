// Files in the current directory with POSIX calls (on Windows, the C runtime's
// equivalents, every file in binary mode); every failure of a create, write or close
// ends the program through the I/O error report.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "runtime/ProgramExit.h"

#ifdef _WIN32
// Windows has no close-on-exec flag (the program starts no other programs there), no
// permission bits to carry over and no file-size signal; files are opened in binary
// mode so that every byte is written as it stands.
#define O_CLOEXEC O_BINARY
namespace {
int mkostemp(char* pattern, int) {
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
int fchmod(int, int) { return 0; }
int fsync(int fd) { return ::_commit(fd); }
int ftruncate(int fd, long long size) { return ::_chsize_s(fd, size); }
// Replaces the target when it exists, as rename does on POSIX systems.
int renameOver(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}
}  // namespace
#else
namespace {
int renameOver(const char* from, const char* to) { return ::rename(from, to); }
}  // namespace
#endif

namespace files {

namespace {
ClosedHook closedHook = nullptr;
void notifyClosed(const std::string& name) {
    if (closedHook) closedHook(name);
}
}  // namespace

void setClosedHook(ClosedHook hook) { closedHook = hook; }

std::vector<DirectoryEntry> listCurrentDirectory() {
    std::vector<DirectoryEntry> entries;
    DIR* dir = opendir(".");
    if (!dir) return entries;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        const bool regular = stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        entries.push_back({name, regular, name[0] == '.'});
    }
    closedir(dir);
    return entries;
}

bool ordinaryFileExists(std::string_view name) {
    struct stat st {};
    return stat(std::string(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void reportFileSizeLimitAsError() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

OutputFile::~OutputFile() { closeQuietly(); }

void OutputFile::create(std::string_view name) {
    closeQuietly();
    name_ = name;
    written_ = wholeLines_ = 0;
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fatalSystemError(errno, "creating " + name_);
}

bool OutputFile::createNew(std::string_view name) {
    closeQuietly();
    name_ = name;
    written_ = wholeLines_ = 0;
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    if (errno == EEXIST) return false;
    fatalSystemError(errno, "creating " + name_);
}

void OutputFile::createReplacement(std::string_view name) {
    closeQuietly();
    name_ = name;
    written_ = wholeLines_ = 0;
    // A hidden name in the same folder, so that the rename stays on one file system.
    const std::size_t slash = name_.find_last_of('/');
    std::string pattern = name_.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." +
                          name_.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) fatalSystemError(errno, "creating " + name_);
    temporaryName_ = pattern;
    // mkostemp makes the file private; the new file gets the old one's permissions, or
    // those of any new file.
#ifndef _WIN32
    struct stat old {};
    mode_t mode;
    if (::stat(name_.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
#endif
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) fatalIoError(103, "writing " + name_);
    buffer_.append(bytes);
    if (buffer_.size() >= 64 * 1024) flush();
}

bool OutputFile::deliver() {
    std::size_t done = 0;
    bool delivered = true;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            delivered = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    const std::size_t lastLineEnd = buffer_.rfind('\n', done == 0 ? std::string::npos : done - 1);
    if (done > 0 && lastLineEnd != std::string::npos && lastLineEnd < done)
        wholeLines_ = written_ + static_cast<long long>(lastLineEnd) + 1;
    written_ += static_cast<long long>(done);
    buffer_.clear();
    return delivered;
}

void OutputFile::abandon() {
    const int e = errno;
    if (!temporaryName_.empty()) {
        ::close(fd_);
        ::unlink(temporaryName_.c_str());
        temporaryName_.clear();
    } else {
        if (written_ > wholeLines_) (void)::ftruncate(fd_, wholeLines_);
        ::close(fd_);
    }
    fd_ = -1;
    errno = e;
}

void OutputFile::flush() {
    if (deliver()) return;
    const int e = errno;
    abandon();
    fatalSystemError(e, "writing " + name_);
}

void OutputFile::close() {
    if (fd_ < 0) return;
    flush();
    if (!temporaryName_.empty()) {
        // The replacement reaches the disk before it takes the old file's place.
        if (::fsync(fd_) != 0) {
            const int e = errno;
            abandon();
            fatalSystemError(e, "writing " + name_);
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int e = errno;
        if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
        temporaryName_.clear();
        fatalSystemError(e, "closing " + name_);
    }
    if (!temporaryName_.empty()) {
        const std::string temporary = std::move(temporaryName_);
        temporaryName_.clear();
        if (renameOver(temporary.c_str(), name_.c_str()) != 0) {
            const int e = errno;
            ::unlink(temporary.c_str());
            fatalSystemError(e, "replacing " + name_);
        }
    }
    notifyClosed(name_);
}

void OutputFile::closeQuietly() {
    if (fd_ < 0) return;
    if (!temporaryName_.empty()) {
        buffer_.clear();
        abandon();
        return;
    }
    // Keep what was written, in whole lines: deliver the buffer, ignore errors.
    if (!deliver()) abandon();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    notifyClosed(name_);
}

}  // namespace files
