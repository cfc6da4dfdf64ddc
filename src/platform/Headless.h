#pragma once
// The headless backend: no window and no sound. Input comes from a key script, time
// is virtual (a delay advances it at once), tones are logged, and the screen can be
// saved as PNG or as text at chosen moments.
//
// Key script: a character stands for its key; <Enter> <Esc> <Bksp> <Tab> <F1>..<F12>
// <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <lt> name the
// others; <Alt-X>, <Alt-F4>, <Ctrl-Right> and the like give PC scan codes.
// Keys are delivered when the program waits for a key; <after:N> makes the next key
// arrive after N more keyboard polls instead. <shot:NAME.png> and <text:NAME.txt>
// save the screen when the program next waits. A spent script at a wait ends the run
// with exit code 66; so does a run that polls 100 million times or spends an hour of
// virtual time after the last key.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace headless {

constexpr int exitNoInput = 66;  // sysexits EX_NOINPUT: the key script is spent
constexpr int exitUsage = 64;    // sysexits EX_USAGE: the key script is malformed

struct ScriptItem {
    enum Kind { Key, ExtendedKey, Shot, Text } kind;
    std::uint8_t code = 0;            // the key byte or scan code
    std::int64_t afterPolls = -1;     // -1: deliver at the next wait
    std::string path;                 // for Shot and Text
};
// Parses a key script; an error message when it is malformed.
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
    std::string script;
    std::string toneLogPath;   // ORVANE_TONES
    std::string shotAtExit;    // ORVANE_SHOT_AT_EXIT
    std::string textAtExit;    // ORVANE_TEXT_AT_EXIT
    // Keyboard polls without a key before the next key is given anyway (or the run
    // ends when the script is spent): ORVANE_KEY_PATIENCE.
    std::int64_t pollBound = 100'000'000;
};

// A headless backend for the parsed script (the script must be valid).
std::unique_ptr<Backend> makeBackend(const Options& options);

// What the current headless run has done so far (for in-process tests).
const std::vector<Tone>& tones();
std::int64_t virtualTimeMs();
std::int64_t keyPolls();

}  // namespace headless
