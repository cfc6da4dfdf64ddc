#pragma once
// DOS key bytes. Plain keys arrive as their character; extended keys as 0 and then
// the scan code below.
#include <cstdint>

namespace key {
constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
// Scan codes of extended keys.
constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
                       Insert = 82, Delete = 83;
constexpr std::uint8_t ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104;  // F1..F10 follow each in order
constexpr std::uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119,
                       CtrlPgUp = 132;
constexpr std::uint8_t F11 = 133, F12 = 134;
constexpr std::uint8_t AltDigit1 = 120;  // Alt+1 .. Alt+9, Alt+0: 120..129

// Scan code of a letter key (Alt+letter arrives as 0 and this code); 0 if none.
constexpr std::uint8_t letterScanCode(char letter) {
    constexpr const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    constexpr std::uint8_t first[] = {16, 30, 44};
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == letter) return static_cast<std::uint8_t>(first[r] + i);
    return 0;
}
}  // namespace key
