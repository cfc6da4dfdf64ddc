#pragma once
// The program's texts in its two languages. Each screen keeps its texts together, in
// one table of Text entries at the top of its file, and shows each with shown(text) in
// the language of the run; the texts are code page 437 ("…"_cp for any character
// beyond ASCII).
#include <string_view>

#include "state/Settings.h"

struct Text {
    std::string_view english;
    std::string_view portuguese;
};

// The text in the language of the run.
inline std::string_view shown(const Text& text) { return settings.english ? text.english : text.portuguese; }
