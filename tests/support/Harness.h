#pragma once
// Test support: temporary directories and headless runs of the program in-process.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Headless.h"

namespace test {

// Creates a fresh directory and makes it the current one; restores the old current
// directory and removes the new one when destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string read(const std::string& name) const;  // a file's bytes
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Sets an environment variable for the life of the object (unset for nullptr).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Starts the machine on the headless backend with a key script, without running the
// program, for tests of single screens and routines. Resets Settings to the start-up
// state of the program (geometry of the 640x480 screen, applyStartupDefaults) and leaves
// the display in graphics mode, cleared. Returns false if the script is malformed.
void startMachine(const std::string& script = "", bool english = true);
// Stops the machine started by startMachine (also done by the next startMachine).
void stopMachine();

// Runs the whole program headless with the key script and arguments; returns the exit
// code (66 when the script is spent at a wait). The machine stays readable afterwards
// (pixel(), textRow(), headless::tones()) until the next start.
int runProgram(const std::string& script, const std::vector<std::string>& args = {});

// Reading the screen.
int pixel(int x, int y);                  // colour index in graphics memory
std::string textRow(int row);             // 80 CP437 bytes of a text row (1..25)
std::uint8_t textAttribute(int row, int column);
// Number of pixels of a colour inside a rectangle (inclusive corners).
int countPixels(int x1, int y1, int x2, int y2, int colour);
// The pixels of a rectangle as one string (one char per pixel, 'a'+index), for comparisons.
std::string pixelBlock(int x1, int y1, int x2, int y2);

}  // namespace test
