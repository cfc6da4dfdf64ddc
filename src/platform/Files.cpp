// Files in the current directory with POSIX calls (on Windows, the C runtime's
// equivalents, every file in binary mode); every failure of a create, write or close
// ends the program through the I/O error report.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/SystemCalls.h"
#include "runtime/ProgramExit.h"

#ifdef _WIN32
// Windows has no close-on-exec flag (the program starts no other programs there), no
// permission bits to carry over, no links and no file-size signal; files are opened in
// binary mode so that every byte is written as it stands.
#define O_CLOEXEC O_BINARY
#define lstat stat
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
        // The entry's own type where the file system gives it; a link is followed.
#ifdef _WIN32
        struct stat st {};
        const bool regular = stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
#else
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
#endif
        entries.push_back({name, regular, name[0] == '.'});
    }
    closedir(dir);
    return entries;
}

bool ordinaryFileExists(std::string_view name) {
    struct stat st {};
    return stat(std::string(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool nameTaken(std::string_view name) {
    struct stat st {};
    return lstat(std::string(name).c_str(), &st) == 0 || errno != ENOENT;
}

void reportFileSizeLimitAsError() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool writeReplacing(const std::string& path, const std::function<bool(const std::string& temporary)>& write) {
    // A device or FIFO is written as it is: it cannot be replaced.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return write(path);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string temporary = path.substr(0, base) + "." + path.substr(base) + ".XXXXXX";
    const int fd = sys::makeTemporary(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
#ifndef _WIN32
    // The permissions of any new file, not mkostemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The owner keeps reading and writing (a browser's file system reports the mask 0777);
    // a file system without permissions keeps its own.
    (void)sys::chmod(fd, (0666 & ~mask) | S_IRUSR | S_IWUSR);
#endif
    const bool written = sys::close(fd) == 0 && write(temporary) &&
                         sys::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) ::unlink(temporary.c_str());
    return written;
}

OutputFile::~OutputFile() { closeQuietly(); }

void OutputFile::create(std::string_view name) {
    closeQuietly();
    name_ = name;
    written_ = wholeLines_ = 0;
    fd_ = sys::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fatalSystemError(errno, "creating " + name_);
}

bool OutputFile::createNew(std::string_view name) {
    closeQuietly();
    name_ = name;
    written_ = wholeLines_ = 0;
    fd_ = sys::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    fd_ = sys::makeTemporary(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) fatalSystemError(errno, "creating " + name_);
    temporaryName_ = pattern;
    // mkostemp makes the file private; the new file gets the old one's permissions, or
    // those of any new file. Where they cannot be set (a file system without them) the
    // file is still written, and one line says so.
#ifndef _WIN32
    struct stat old {};
    mode_t mode;
    if (::stat(name_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // The owner always keeps reading and writing what he writes: a browser's file
        // system reports the mask 0777, which would leave the file unreadable.
        mode = (0666 & ~mask) | S_IRUSR | S_IWUSR;
    }
    if (sys::chmod(fd_, mode) != 0)
        std::fprintf(stderr, "orvane: %s keeps the permissions 0600 instead of %04o: %s\n", name_.c_str(),
                     static_cast<unsigned>(mode), std::strerror(errno));
#endif
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) fatalIoError(103, "writing " + name_);
    buffer_.append(bytes);
    if (buffer_.size() >= 64 * 1024) flush();
}

bool OutputFile::deliver() {
    const std::size_t done = sys::writeAll(fd_, buffer_.data(), buffer_.size());
    const bool delivered = done == buffer_.size();
    const int e = errno;
    const std::size_t lastLineEnd = buffer_.rfind('\n', done == 0 ? std::string::npos : done - 1);
    if (done > 0 && lastLineEnd != std::string::npos && lastLineEnd < done)
        wholeLines_ = written_ + static_cast<long long>(lastLineEnd) + 1;
    written_ += static_cast<long long>(done);
    buffer_.clear();
    errno = e;
    return delivered;
}

std::string OutputFile::abandon() {
    const int e = errno;
    std::string trouble;
    if (!temporaryName_.empty()) {
        (void)sys::close(fd_);
        ::unlink(temporaryName_.c_str());
        temporaryName_.clear();
    } else {
        if (written_ > wholeLines_ && sys::truncate(fd_, wholeLines_) != 0)
            trouble = std::string("; it could not be cut back to its last whole line (") + std::strerror(errno) +
                      "): its last line is broken";
        (void)sys::close(fd_);
    }
    fd_ = -1;
    errno = e;
    return trouble;
}

void OutputFile::fail(int errnoValue, const std::string& what) {
    const std::string trouble = abandon();
    fatalSystemError(errnoValue, what + " " + name_ + trouble);
}

void OutputFile::flush() {
    if (!deliver()) fail(errno, "writing");
}

void OutputFile::close() {
    if (fd_ < 0) return;
    flush();
    if (!temporaryName_.empty()) {
        // The replacement reaches the disk before it takes the old file's place.
        if (sys::fsync(fd_) != 0) fail(errno, "writing");
    }
    const int fd = fd_;
    fd_ = -1;
    if (sys::close(fd) != 0) {
        const int e = errno;
        if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
        temporaryName_.clear();
        fatalSystemError(e, "closing " + name_);
    }
    if (!temporaryName_.empty()) {
        const std::string temporary = std::move(temporaryName_);
        temporaryName_.clear();
        if (sys::rename(temporary.c_str(), name_.c_str()) != 0) {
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
    if (fd_ >= 0) (void)sys::close(fd_);
    fd_ = -1;
    notifyClosed(name_);
}

}  // namespace files
