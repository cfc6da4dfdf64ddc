#pragma once
// Turns a fuzzer's bytes into a headless key script, so that every byte string is a
// valid script and short byte strings reach every key the program knows:
//   0x80 + i   the i-th named key below (Enter, Esc, F1..F12, arrows, ...)
//   0xF0 + k   the next key arrives after 4 * 2^k keyboard polls (k = 0..15), so a
//              key can reach a running calculation
//   '<'        the key <
//   CR, LF     Enter
//   others     the byte itself as a key (0 followed by a byte is an extended key)
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzkeys {

inline const char* const namedKeys[] = {
    "enter", "esc",   "bksp",   "tab",    "f1",         "f2",         "f3",       "f4",       "f5",
    "f6",    "f7",    "f8",     "f9",     "f10",        "f11",        "f12",      "up",       "down",
    "left",  "right", "home",   "end",    "pgup",       "pgdn",       "ins",      "del",      "ctrl-left",
    "ctrl-right", "ctrl-end", "ctrl-pgdn", "ctrl-home", "ctrl-pgup",  "alt-x",    "alt-f4",   "shift-f1",
    "ctrl-f1", "alt-f1", "alt-1", "ctrl-c",
};
constexpr std::size_t namedKeyCount = sizeof namedKeys / sizeof namedKeys[0];

inline std::string scriptFromBytes(const std::uint8_t* data, std::size_t size) {
    std::string script;
    script.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b >= 0xF0) {
            script += "<after:" + std::to_string(4LL << (b - 0xF0)) + ">";
        } else if (b >= 0x80 && b - 0x80u < namedKeyCount) {
            script += std::string("<") + namedKeys[b - 0x80] + ">";
        } else if (b == '<') {
            script += "<lt>";
        } else if (b == '\r' || b == '\n') {
            script += "<enter>";
        } else {
            script += static_cast<char>(b);
        }
    }
    // A trailing <after:N> needs a key; Esc is harmless everywhere.
    if (!script.empty() && script.back() == '>' && script.rfind("<after:") != std::string::npos &&
        script.compare(script.rfind('<'), 7, "<after:") == 0)
        script += "<esc>";
    return script;
}

}  // namespace fuzzkeys
