#pragma once
// Files in the current directory: the directory search and checked text output.
// Every create, write and close is checked; a failure ends the program with the I/O
// error report (fatalIoError). A file whose write fails is first cut back to its last
// whole line, so that every line in it can be read (the report says so when even that
// fails); a file that replaces another is
// written under a temporary name and takes the other's place only once it is complete.
#include <functional>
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
// Anything has this name in the current directory: a file, a folder, a FIFO, a link
// (even one that leads nowhere). True also when that cannot be told.
bool nameTaken(std::string_view name);

// A write beyond the file-size limit (ulimit -f) fails with EFBIG and is reported like
// a full disk, instead of the system ending the program with SIGXFSZ. Called at start.
void reportFileSizeLimitAsError();

// Called with the file's name after an OutputFile has been closed (a host whose
// storage must be saved explicitly, such as the browser's, saves it then). None by
// default.
using ClosedHook = void (*)(const std::string& name);
void setClosedHook(ClosedHook hook);

// Writes a file whole or not at all: `write` fills a new file of the name it is given,
// beside the file and hidden, which then takes the file's place. False, with nothing
// left behind and an old file as it was, when either fails. For pictures and other
// files written in one go. A device or FIFO of that name is written directly.
bool writeReplacing(const std::string& path, const std::function<bool(const std::string& temporary)>& write);

// A buffered output file.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // closes quietly if still open
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file, replacing an existing one at once.
    void create(std::string_view name);
    // Starts a file that replaces the one of that name (if any) when it is closed: until
    // then it is written beside it under a temporary name. On any failure the old file
    // is left as it was and the temporary file is removed.
    void createReplacement(std::string_view name);
    // Creates the file only if no file of that name exists; false if one does.
    bool createNew(std::string_view name);
    void write(std::string_view bytes);
    void close();
    // Closes without reporting errors (used while the program is ending); a replacement
    // that was not closed is dropped.
    void closeQuietly();
    bool isOpen() const { return fd_ >= 0; }

private:
    void flush();
    // Delivers the buffer; false, with errno set, when a write fails.
    bool deliver();
    // After a failed write: cut the file back to its last whole line, or drop the
    // replacement. What went wrong meanwhile, for the report ("" when nothing did).
    std::string abandon();
    // Abandons the file and ends the program with the report of errnoValue.
    [[noreturn]] void fail(int errnoValue, const std::string& what);
    int fd_ = -1;
    std::string name_;
    std::string temporaryName_;  // a replacement's name until it is closed, else empty
    std::string buffer_;
    long long written_ = 0;      // bytes in the file
    long long wholeLines_ = 0;   // bytes in the file up to the end of its last line
};

}  // namespace files
