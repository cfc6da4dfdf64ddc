// The folder of the program's files, with POSIX calls; on Windows, Documents\ORVANE.
#include "platform/FilesFolder.h"

#ifdef _WIN32
#include <direct.h>
#include <shlobj.h>
#include <windows.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace files {

#ifdef _WIN32

// The user's Documents folder (wherever it has been moved to) in the system's code page,
// the one the C runtime's file calls take.
std::string desktopFolder() {
    PWSTR documents = nullptr;
    std::string folder;
    // The path buffer is freed below even when the call fails.
    if (SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &documents) == S_OK) {
        // With length -1 the size counts the terminating null, so size > 1 means a non-empty path.
        // The last resize drops the null.
        const int size = WideCharToMultiByte(CP_ACP, 0, documents, -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            folder.resize(static_cast<std::size_t>(size));
            WideCharToMultiByte(CP_ACP, 0, documents, -1, folder.data(), size, nullptr, nullptr);
            folder.resize(static_cast<std::size_t>(size - 1));
        }
    }
    CoTaskMemFree(documents);
    if (folder.empty()) return {};
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder + "\\ORVANE";
}

// An existing folder is accepted (EEXIST). On failure, reason gets the system's error text.
bool enterFolder(const std::string& path, std::string& reason) {
    if (_mkdir(path.c_str()) != 0 && errno != EEXIST) {
        reason = std::strerror(errno);
        return false;
    }
    if (_chdir(path.c_str()) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

#else

// HOME comes first, then the account's home directory from the password database. If neither is
// set, the empty string is returned.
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
    // The mode 0777 is narrowed by the umask.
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

#endif

}  // namespace files
