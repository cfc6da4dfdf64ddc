#pragma once
// The headless backend: no window and no sound. Input comes from a key script, time
// is virtual (a delay advances it at once), tones are logged, and the screen can be
// saved as PNG or as text at chosen moments.
//
// Key script: a character stands for its key; <Enter> <Esc> <Bksp> <Tab> <F1>..<F12>
// <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <lt> name the
// others; <Alt-X>, <Alt-F4>, <Ctrl-Right> and the like give PC scan codes.
// The pointer: <click:X,Y> presses and releases at a screen position (640x480
// coordinates), <drag:X1,Y1,X2,Y2> presses at the first position, moves to the second
// and releases there, <wheel:N> turns the wheel N notches (negative: up). They are
// delivered like keys and type whatever the screen shown makes of them, maybe nothing.
// Keys are delivered when the program waits for a key; <after:N> makes the next key
// arrive after N more keyboard polls instead. <shot:NAME.png> and <text:NAME.txt>
// save the screen when the program next waits. A spent script at a wait ends the run
// with exit code 66; so does a run that polls 100 million times or spends an hour of
// virtual time after the last key.
//
// The script is read as the run goes, one item ahead of the keys delivered, in constant
// memory, so it may be as long as you like or come from a pipe. A malformed item acts
// as the end of the script, and the run then ends with 64 instead of 0 or 66.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace headless {

constexpr int exitNoInput = 66;  // sysexits EX_NOINPUT: the key script is spent
constexpr int exitUsage = 64;    // sysexits EX_USAGE: the key script is malformed

struct ScriptItem {
    enum Kind { Key, ExtendedKey, Shot, Text, Click, Drag, Wheel } kind;
    std::uint8_t code = 0;            // the key byte or scan code
    std::int64_t afterPolls = -1;     // -1: deliver at the next wait
    std::string path;                 // for Shot and Text
    int numbers[4] = {0, 0, 0, 0};    // Click: x, y; Drag: x1, y1, x2, y2; Wheel: notches
};
// Reads a key script item by item, from a string or an open file.
class ScriptReader {
public:
    explicit ScriptReader(std::string text) : text_(std::move(text)) {}
    explicit ScriptReader(std::shared_ptr<std::FILE> file) : file_(std::move(file)) {}
    // The next key or snapshot item; nothing at the end of the script or at a fault,
    // which error() then describes.
    std::optional<ScriptItem> next();
    const std::string& error() const { return error_; }

private:
    int get();  // the next byte, or EOF
    // Reads on from the file; false at its end or at a fault. While it waits for input
    // (a pipe) it looks every 100 ms whether a signal asks the program to end.
    bool fill();
    std::optional<ScriptItem> pointerItem(const std::string& body, const std::string& kind,
                                          const std::string& arguments);

    std::string text_;
    std::shared_ptr<std::FILE> file_;
    std::string fileBytes_;  // read from the file and not yet taken
    std::size_t fileAt_ = 0;
    std::size_t textAt_ = 0;
    std::uint64_t position_ = 0;     // bytes read so far
    std::int64_t pendingAfter_ = -1;  // an <after:N> waiting for its key
    std::string error_;
};

// The longest <...> item: a snapshot's file name may be a whole path.
constexpr std::size_t maxItemLength = 4200;

// Parses a whole key script held in memory; an error message when it is malformed.
struct ParsedScript {
    std::vector<ScriptItem> items;
    std::string error;
};
ParsedScript parseScript(const std::string& script);

struct Tone {
    std::int64_t startMs;
    int frequencyHz;
    std::int64_t durationMs;
};

struct Options {
    std::string script;        // the key script itself (ORVANE_KEYS) ...
    std::shared_ptr<std::FILE> scriptFile;  // ... or a file it is read from (ORVANE_KEYS_FILE)
    std::string toneLogPath;   // ORVANE_TONES
    std::string shotAtExit;    // ORVANE_SHOT_AT_EXIT
    std::string textAtExit;    // ORVANE_TEXT_AT_EXIT
    // Keyboard polls without a key before the next key is given anyway (or the run
    // ends when the script is spent): ORVANE_KEY_PATIENCE.
    std::int64_t pollBound = 100'000'000;
    // Virtual time without a key before the next key is given anyway (or the run ends).
    std::int64_t timeBoundMs = 3'600'000;
};

// Opens a key script file for reading; nothing, with the reason in error, when it
// cannot be opened or is a folder.
std::shared_ptr<std::FILE> openScriptFile(const std::string& path, std::string& error);

// A headless backend reading its key script as the run goes.
std::unique_ptr<Backend> makeBackend(const Options& options);

// What the current headless run has done so far (for in-process tests).
const std::vector<Tone>& tones();
std::int64_t virtualTimeMs();
std::int64_t keyPolls();

}  // namespace headless
