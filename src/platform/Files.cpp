// Files in the current directory with POSIX calls; every failure of a create, write
// or close ends the program through the I/O error report.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/ProgramExit.h"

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

OutputFile::~OutputFile() { closeQuietly(); }

void OutputFile::create(std::string_view name) {
    closeQuietly();
    name_ = name;
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fatalSystemError(errno, "creating " + name_);
}

bool OutputFile::createNew(std::string_view name) {
    closeQuietly();
    name_ = name;
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    if (errno == EEXIST) return false;
    fatalSystemError(errno, "creating " + name_);
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) fatalIoError(103, "writing " + name_);
    buffer_.append(bytes);
    if (buffer_.size() >= 64 * 1024) flush();
}

void OutputFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            buffer_.clear();
            fatalSystemError(e, "writing " + name_);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void OutputFile::close() {
    if (fd_ < 0) return;
    flush();
    const int fd = fd_;
    fd_ = -1;
    const bool closed = ::close(fd) == 0;
    const int error = errno;
    notifyClosed(name_);
    if (!closed) fatalSystemError(error, "closing " + name_);
}

void OutputFile::closeQuietly() {
    if (fd_ < 0) return;
    // Keep what was written: try to deliver the buffer, ignore errors.
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    ::close(fd_);
    fd_ = -1;
    notifyClosed(name_);
}

}  // namespace files
