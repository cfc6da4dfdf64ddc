// The folder of the program's files, with POSIX calls.
#include "platform/FilesFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace files {

std::string desktopFolder() {
    std::string home;
    if (const char* value = std::getenv("HOME"); value && *value) {
        home = value;
    } else if (const passwd* account = getpwuid(getuid()); account && account->pw_dir && *account->pw_dir) {
        home = account->pw_dir;
    } else {
        return {};
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return (home == "/" ? "" : home) + "/ORVANE";
}

bool enterFolder(const std::string& path, std::string& reason) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        reason = std::strerror(errno);
        return false;
    }
    if (chdir(path.c_str()) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace files
