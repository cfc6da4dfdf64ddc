/*
 * Turns CP437 bytes back into Unicode for UTF-8 text dumps. toCodePoint reads bytes below 128 from
 * a fixed table or as themselves, and the high bytes from a table built once by inverting
 * fromCodePoint. toUtf8 caches toCodePoint for all 256 bytes and encodes each byte of the text.
 */
#include "runtime/Cp437.h"

namespace cp437 {

char32_t toCodePoint(unsigned char byte) {
    static const char32_t low[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                     0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                     0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                     0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    if (byte < 32) return low[byte];
    if (byte < 0x80) return byte == 0x7F ? 0x2302 : byte;
    // Scanning code points upward, the first one found for a byte is kept. Bytes that no code
    // point below 0x2600 reaches stay U+FFFD. β is skipped so its byte keeps its own character.
    static const std::u32string high = [] {
        std::u32string t(128, U'\uFFFD');
        for (char32_t c = 0x80; c < 0x2600; ++c) {
            const int b = fromCodePoint(c);
            if (b >= 0x80 && c != 0x03B2 && t[b - 0x80] == U'\uFFFD') t[b - 0x80] = c;
        }
        return t;
    }();
    return high[byte - 0x80];
}

std::string toUtf8(std::string_view text) {
    static std::u32string table = [] {
        std::u32string t(256, U'\0');
        for (int b = 0; b < 256; ++b) t[b] = toCodePoint(static_cast<unsigned char>(b));
        return t;
    }();
    std::string out;
    for (unsigned char b : text) {
        char32_t c = table[b];
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace cp437
