// The whole program in-process on the headless backend, driven by the fuzzer's bytes as
// a key stream. The first byte chooses the language; the rest are keys (KeyBytes.h).
// Every run starts from a fresh program state in a private working directory that holds
// a few files from "before": an old manual export and data files.
//
// Checked after (and during) every run, besides the sanitizers:
//   - the exit code is one the program documents;
//   - every data file and orvane.doc is empty or ends with a complete CR LF line;
//   - the files that were there before are unchanged, except orvane.doc after a y;
//   - graphics memory never holds a colour outside the 16 (looked at every wait).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KeyBytes.h"
#include "output/DataFile.h"
#include "platform/Backend.h"
#include "platform/Headless.h"
#include "shell/Shell.h"

namespace fs = std::filesystem;

namespace {

fs::path workDir;
fs::path startDir;  // the fuzzer's own directory, where it reads corpora and writes findings

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "orvane fuzz: %s\n", what.c_str());
    std::abort();
}

void checkColours(const VideoMemory& video) {
    if (video.backgroundColour > 15) fail("background colour " + std::to_string(video.backgroundColour));
    for (std::size_t i = 0; i < video.pixels.size(); ++i)
        if (video.pixels[i] > 15)
            fail("pixel (" + std::to_string(i % VideoMemory::width) + ", " + std::to_string(i / VideoMemory::width) +
                 ") has colour " + std::to_string(video.pixels[i]));
}

// The headless backend, with the screen looked at whenever the program waits.
class CheckingBackend final : public Backend {
public:
    explicit CheckingBackend(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}
    void started() override { inner_->started(); }
    void present(const VideoMemory& video) override { inner_->present(video); }
    std::int64_t poll(const VideoMemory& video) override { return inner_->poll(video); }
    void waitForInput(const VideoMemory& video) override {
        checkColours(video);
        inner_->waitForInput(video);
    }
    void setTone(int frequencyHz) override { inner_->setTone(frequencyHz); }
    void delay(const VideoMemory& video, int milliseconds) override { inner_->delay(video, milliseconds); }
    void finish(const VideoMemory& video) override {
        checkColours(video);
        inner_->finish(video);
    }
    void holdReport(const VideoMemory& video) override {
        checkColours(video);
        inner_->holdReport(video);
    }

private:
    std::unique_ptr<Backend> inner_;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool isDataOrExport(const std::string& name) {
    if (name == "orvane.doc") return true;
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == ".dsf";
}

// The files present before every run: data files with a gap in their numbers and an old
// manual export.
const std::map<std::string, std::string>& filesBefore() {
    static const std::map<std::string, std::string> files = {
        {"chaos1.dsf", "# an older data file\r\n  0.10000      0.5000\r\n"},
        {"chaos3.dsf", "# another one\r\n"},
        {"orvane.doc", "an old manual export\r\n"},
        {"notes.txt", "not the program's"},
    };
    return files;
}

void resetWorkDir() {
    std::error_code ec;
    fs::current_path(workDir, ec);
    for (const auto& entry : fs::directory_iterator(workDir, ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(entry.path(), ec);
    }
    for (const auto& [name, bytes] : filesBefore()) writeFile(workDir / name, bytes);
}

void removeWorkDir() {
    std::error_code ec;
    fs::current_path(startDir, ec);
    fs::remove_all(workDir, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* name : {"ORVANE_PRINTER", "ORVANE_KEYS", "ORVANE_KEYS_FILE", "ORVANE_TONES",
                             "ORVANE_SHOT_AT_EXIT", "ORVANE_TEXT_AT_EXIT", "ORVANE_KEY_PATIENCE"})
        unsetenv(name);
    std::string pattern = (fs::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("cannot make a working directory");
    workDir = pattern;
    startDir = fs::current_path();
    std::atexit(removeWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    resetWorkDir();
    const bool english = (data[0] & 1) == 0;
    headless::Options options;
    options.script = fuzzkeys::scriptFromBytes(data + 1, size - 1);
    // A calculation left running without keys gets the next key, or ends with 66, after
    // this many polls or this much virtual time: every input ends, and soon. (Polls can
    // be far apart: the first-return curve of iterate 32767 with a key waiting looks at
    // the keyboard once a sample, 32767 map applications.)
    options.pollBound = 1 << 12;
    options.timeBoundMs = 60'000;
    platform::start(std::make_unique<CheckingBackend>(headless::makeBackend(options)));

    std::vector<std::string> storage = {"orvane"};
    if (!english) storage.push_back("p");
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int code = ::runProgram(static_cast<int>(storage.size()), argv.data());
    checkColours(platform::video());
    platform::stop();
    closeDataFileQuietly();
    fs::current_path(startDir);

    switch (code) {
        case 0: case 66: case 1: case 2: case 3: case 4: case 5: case 101: case 160: break;
        default: fail("exit code " + std::to_string(code));
    }
    bool typedY = false;
    for (std::size_t i = 1; i < size; ++i) typedY = typedY || data[i] == 'y' || data[i] == 'Y';
    for (const auto& [name, before] : filesBefore()) {
        const std::string now = readFile(workDir / name);
        if (now != before && !(name == "orvane.doc" && typedY)) fail(name + " was changed");
    }
    for (const auto& entry : fs::directory_iterator(workDir)) {
        const std::string name = entry.path().filename().string();
        if (!isDataOrExport(name) || !entry.is_regular_file()) continue;
        const std::string bytes = readFile(entry.path());
        if (!bytes.empty() && (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0))
            fail(name + " does not end with a complete CR LF line");
        if (bytes.find('\n') != std::string::npos) {
            // No bare LF or CR anywhere: every line ends with CR LF.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if ((bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) ||
                    (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
                    fail(name + " has a line that does not end with CR LF");
        }
    }
    return 0;
}
