#pragma once
// Files in the current directory: the directory search and checked text output.
// Every create, write and close is checked; a failure ends the program with the I/O
// error report (fatalIoError).
#include <string>
#include <string_view>
#include <vector>

namespace files {

struct DirectoryEntry {
    std::string name;
    bool ordinaryFile;  // a regular file (symbolic links followed)
    bool hidden;        // its name starts with a dot
};
std::vector<DirectoryEntry> listCurrentDirectory();
// An ordinary file of this name exists in the current directory.
bool ordinaryFileExists(std::string_view name);

// Called with the file's name after an OutputFile has been closed, whether or not the
// close reported an error (a host whose storage must be saved explicitly, such as the
// browser's, saves it then). None by default.
using ClosedHook = void (*)(const std::string& name);
void setClosedHook(ClosedHook hook);

// A buffered output file.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // closes quietly if still open
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file, replacing an existing one.
    void create(std::string_view name);
    // Creates the file only if no file of that name exists; false if one does.
    bool createNew(std::string_view name);
    void write(std::string_view bytes);
    void close();
    // Closes without reporting errors (used while the program is ending).
    void closeQuietly();
    bool isOpen() const { return fd_ >= 0; }

private:
    void flush();
    int fd_ = -1;
    std::string name_;
    std::string buffer_;
};

}  // namespace files
