#pragma once
// Program texts are written as UTF-8 literals and turned into code page 437 bytes at
// compile time: "Logístico"_cp is a std::string_view of CP437 bytes. A character with no
// CP437 form stops the build.
#include <cstddef>
#include <string>
#include <string_view>

namespace cp437 {

// The CP437 byte of a Unicode code point, or -1.
constexpr int fromCodePoint(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    constexpr char32_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    for (int i = 0; i < 128; ++i)
        if (high[i] == c) return 0x80 + i;
    // The control range of CP437 shows graphic characters; the arrows are used by the program.
    switch (c) {
        case 0x2191: return 0x18;  // ↑
        case 0x2193: return 0x19;  // ↓
        case 0x2192: return 0x1A;  // →
        case 0x2190: return 0x1B;  // ←
        case 0x03B2: return 0xE1;  // β shows as ß
        default: return -1;
    }
}

// The Unicode code point that a CP437 byte shows (for UTF-8 text dumps).
char32_t toCodePoint(unsigned char byte);
std::string toUtf8(std::string_view cp437Text);

// Never defined as constexpr: a program text that reaches these stops the build with
// an error that names the problem, and the compiler points at the text's literal.
void invalidUtf8InThisProgramText();
void aCharacterOfThisProgramTextHasNoCodePage437Form();

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    std::size_t length = 0;  // CP437 length
    char converted[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
        std::size_t i = 0;
        while (i + 1 < N) {
            unsigned char b = static_cast<unsigned char>(s[i]);
            char32_t c = 0;
            int extra = 0;
            if (b < 0x80) c = b;
            else if ((b & 0xE0) == 0xC0) c = b & 0x1F, extra = 1;
            else if ((b & 0xF0) == 0xE0) c = b & 0x0F, extra = 2;
            else if ((b & 0xF8) == 0xF0) c = b & 0x07, extra = 3;
            else invalidUtf8InThisProgramText();
            ++i;
            for (int k = 0; k < extra; ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
            int out = fromCodePoint(c);
            if (out < 0) aCharacterOfThisProgramTextHasNoCodePage437Form();
            converted[length++] = static_cast<char>(out);
        }
    }
};

template <Utf8Literal S>
struct Storage {
    static constexpr Utf8Literal value = S;
};

}  // namespace cp437

template <cp437::Utf8Literal S>
constexpr std::string_view operator""_cp() {
    return std::string_view(cp437::Storage<S>::value.converted, cp437::Storage<S>::value.length);
}
