/*
 * Support routines for tests that start and drive the program headlessly. A TempDir makes a fresh
 * directory under the system temporary path, sets it as the current directory for its lifetime,
 * then restores the old one and removes the directory. startMachine and runProgram both start a
 * headless backend on a script; one then resets settings and starts graphics, the other hands the
 * arguments to the program's entry point. The remaining functions read the backend's video memory.
 */
#include "support/Harness.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "platform/Backend.h"
#include "platform/Graph.h"
#include "shell/Shell.h"

namespace test {

TempDir::TempDir() {
    previous_ = std::filesystem::current_path();
    std::random_device rd;
    // create_directory returns false if the name already exists, so the loop draws new random
    // names until one is fresh.
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("orvane-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) break;
    }
    // Relative file names used by the code under test now land in this directory. The previous
    // directory is saved first for the destructor.
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    // The owner's permissions are restored before removal, so a directory a test made unreadable
    // can still be deleted. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

namespace {
void startHeadless(const std::string& script) {
    headless::Options options;
    options.script = script;
    platform::start(headless::makeBackend(options));
}
}  // namespace

// Settings are reset after the backend starts and before graphics start, so each machine begins
// from default settings whatever an earlier test changed.
void startMachine(const std::string& script, bool english) {
    startHeadless(script);
    settings = Settings{};
    settings.english = english;
    startGraphics();
    applyStartupDefaults();
}

void stopMachine() { platform::stop(); }

int runProgram(const std::string& script, const std::vector<std::string>& args) {
    startHeadless(script);
    // The program name is placed in argv[0]. The argv pointers point into storage, which outlives
    // the call, and the array ends with a null pointer.
    std::vector<std::string> storage = {"orvane"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    // The qualified name calls the program's own runProgram, not this wrapper.
    return ::runProgram(static_cast<int>(storage.size()), argv.data());
}

int pixel(int x, int y) {
    // Coordinates outside the screen give -1 rather than reading beyond the pixel array.
    if (x < 0 || y < 0 || x >= VideoMemory::width || y >= VideoMemory::height) return -1;
    return platform::video().pixels[y * VideoMemory::width + x];
}

std::string textRow(int row) {
    std::string line;
    for (int c = 0; c < VideoMemory::textColumns; ++c)
        line += static_cast<char>(platform::video().cells[(row - 1) * VideoMemory::textColumns + c] & 0xFF);
    return line;
}

std::uint8_t textAttribute(int row, int column) {
    return static_cast<std::uint8_t>(platform::video().cells[(row - 1) * VideoMemory::textColumns + column - 1] >> 8);
}

// The bounds are inclusive on both corners.
int countPixels(int x1, int y1, int x2, int y2, int colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += pixel(x, y) == colour;
    return n;
}

std::string pixelBlock(int x1, int y1, int x2, int y2) {
    std::string s;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) s += static_cast<char>('a' + pixel(x, y));
    return s;
}

}  // namespace test
