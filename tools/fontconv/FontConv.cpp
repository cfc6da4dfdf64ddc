// fontconv: turns Debian's console fonts (PSF with a Unicode table, gzip-compressed) and
// Hershey stroke fonts (.jhf) into C++ sources that define the program's built-in fonts.
//
//   fontconv bitmap HEIGHT FONT.psf.gz OUT.cpp
//       The 256 code page 437 glyphs of a PSF font with 8-pixel-wide cells, found through
//       the font's Unicode table. Block elements and box-drawing characters the font lacks
//       are drawn here; any other missing glyph is taken from the same character in the
//       other console font of the pair (scaled to this height) when named with --other.
//   fontconv triplex ROMAN.jhf GREEK.jhf OUT.cpp
//       The stroked glyphs of ASCII 32..126 from ROMAN, and alpha (E0h) from GREEK, where
//       alpha sits at the position of 'a'.
//
// Exits non-zero with a message on standard error when an input is unreadable or a glyph
// the program's texts use cannot be made.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Cp437.h"

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// ---------------------------------------------------------------------------------------
// PSF fonts

struct PsfFont {
    int height = 0;
    std::vector<std::vector<std::uint8_t>> glyphs;  // one byte per row, 8 pixels wide
    std::map<char32_t, std::size_t> glyphOf;        // code point -> glyph index
};

std::vector<std::uint8_t> readGzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) fail("cannot open " + path);
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[16384];
    int got;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + got);
    const bool broken = got < 0;
    gzclose(file);
    if (broken) fail("cannot decompress " + path);
    return data;
}

std::uint32_t little32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

PsfFont readPsf(const std::string& path) {
    const std::vector<std::uint8_t> d = readGzip(path);
    PsfFont font;
    std::size_t count, size, offset;
    bool hasTable, utf8;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {  // PSF 1
        count = (d[2] & 0x01) ? 512 : 256;
        hasTable = (d[2] & 0x06) != 0;
        size = d[3];
        offset = 4;
        utf8 = false;
        font.height = static_cast<int>(size);
    } else if (d.size() >= 32 && little32(d, 0) == 0x864AB572u) {  // PSF 2
        offset = little32(d, 8);
        hasTable = (little32(d, 12) & 1) != 0;
        count = little32(d, 16);
        size = little32(d, 20);
        font.height = static_cast<int>(little32(d, 24));
        if (little32(d, 28) != 8) fail(path + ": glyphs are not 8 pixels wide");
        utf8 = true;
    } else {
        fail(path + ": not a PSF font");
    }
    if (size != static_cast<std::size_t>(font.height)) fail(path + ": unexpected glyph size");
    if (!hasTable) fail(path + ": the font has no Unicode table");
    if (d.size() < offset + count * size) fail(path + ": truncated glyph data");
    for (std::size_t g = 0; g < count; ++g)
        font.glyphs.emplace_back(d.begin() + offset + g * size, d.begin() + offset + (g + 1) * size);

    // The Unicode table: per glyph, its code points, then (after a start-of-sequence mark)
    // combining sequences, ended by a terminator. Only single code points are of use here.
    std::size_t at = offset + count * size;
    for (std::size_t g = 0; g < count; ++g) {
        bool inSequence = false;
        for (;;) {
            if (at >= d.size()) fail(path + ": truncated Unicode table");
            char32_t c;
            if (!utf8) {
                if (at + 1 >= d.size()) fail(path + ": truncated Unicode table");
                c = d[at] | d[at + 1] << 8;
                at += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) { inSequence = true; continue; }
            } else {
                const std::uint8_t b = d[at++];
                if (b == 0xFF) break;
                if (b == 0xFE) { inSequence = true; continue; }
                int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
                c = extra == 0 ? b : b & (0x3F >> extra);
                for (int k = 0; k < extra; ++k) {
                    if (at >= d.size()) fail(path + ": truncated Unicode table");
                    c = (c << 6) | (d[at++] & 0x3F);
                }
            }
            if (!inSequence) font.glyphOf.emplace(c, g);  // the first glyph named wins
        }
    }
    return font;
}

// ---------------------------------------------------------------------------------------
// Glyphs drawn here: block elements and box-drawing lines.

using Rows = std::vector<std::uint8_t>;

bool isEmpty(const Rows& rows) {
    for (std::uint8_t r : rows)
        if (r) return false;
    return true;
}

// Block elements and shades of code page 437 (B0h-B2h, DBh-DFh).
std::optional<Rows> drawBlock(char32_t c, int height) {
    Rows rows(height, 0);
    const int half = height / 2;
    for (int y = 0; y < height; ++y) {
        switch (c) {
            case 0x2588: rows[y] = 0xFF; break;                   // █
            case 0x2580: rows[y] = y < half ? 0xFF : 0; break;    // ▀
            case 0x2584: rows[y] = y >= half ? 0xFF : 0; break;   // ▄
            case 0x258C: rows[y] = 0xF0; break;                   // ▌
            case 0x2590: rows[y] = 0x0F; break;                   // ▐
            case 0x2591: rows[y] = y % 2 ? 0x22 : 0x88; break;    // ░
            case 0x2592: rows[y] = y % 2 ? 0x55 : 0xAA; break;    // ▒
            case 0x2593: rows[y] = y % 2 ? 0xDD : 0x77; break;    // ▓
            default: return std::nullopt;
        }
    }
    return rows;
}

// The arms of a box-drawing character: 0 none, 1 single, 2 double; order up, down, left, right.
struct Arms {
    int up, down, left, right;
};

std::optional<Arms> boxArms(char32_t c) {
    switch (c) {
        case 0x2500: return Arms{0, 0, 1, 1};  // ─
        case 0x2502: return Arms{1, 1, 0, 0};  // │
        case 0x250C: return Arms{0, 1, 0, 1};  // ┌
        case 0x2510: return Arms{0, 1, 1, 0};  // ┐
        case 0x2514: return Arms{1, 0, 0, 1};  // └
        case 0x2518: return Arms{1, 0, 1, 0};  // ┘
        case 0x251C: return Arms{1, 1, 0, 1};  // ├
        case 0x2524: return Arms{1, 1, 1, 0};  // ┤
        case 0x252C: return Arms{0, 1, 1, 1};  // ┬
        case 0x2534: return Arms{1, 0, 1, 1};  // ┴
        case 0x253C: return Arms{1, 1, 1, 1};  // ┼
        case 0x2550: return Arms{0, 0, 2, 2};  // ═
        case 0x2551: return Arms{2, 2, 0, 0};  // ║
        case 0x2552: return Arms{0, 1, 0, 2};  // ╒
        case 0x2553: return Arms{0, 2, 0, 1};  // ╓
        case 0x2554: return Arms{0, 2, 0, 2};  // ╔
        case 0x2555: return Arms{0, 1, 2, 0};  // ╕
        case 0x2556: return Arms{0, 2, 1, 0};  // ╖
        case 0x2557: return Arms{0, 2, 2, 0};  // ╗
        case 0x2558: return Arms{1, 0, 0, 2};  // ╘
        case 0x2559: return Arms{2, 0, 0, 1};  // ╙
        case 0x255A: return Arms{2, 0, 0, 2};  // ╚
        case 0x255B: return Arms{1, 0, 2, 0};  // ╛
        case 0x255C: return Arms{2, 0, 1, 0};  // ╜
        case 0x255D: return Arms{2, 0, 2, 0};  // ╝
        case 0x255E: return Arms{1, 1, 0, 2};  // ╞
        case 0x255F: return Arms{2, 2, 0, 1};  // ╟
        case 0x2560: return Arms{2, 2, 0, 2};  // ╠
        case 0x2561: return Arms{1, 1, 2, 0};  // ╡
        case 0x2562: return Arms{2, 2, 1, 0};  // ╢
        case 0x2563: return Arms{2, 2, 2, 0};  // ╣
        case 0x2564: return Arms{0, 1, 2, 2};  // ╤
        case 0x2565: return Arms{0, 2, 1, 1};  // ╥
        case 0x2566: return Arms{0, 2, 2, 2};  // ╦
        case 0x2567: return Arms{1, 0, 2, 2};  // ╧
        case 0x2568: return Arms{2, 0, 1, 1};  // ╨
        case 0x2569: return Arms{2, 0, 2, 2};  // ╩
        case 0x256A: return Arms{1, 1, 2, 2};  // ╪
        case 0x256B: return Arms{2, 2, 1, 1};  // ╫
        case 0x256C: return Arms{2, 2, 2, 2};  // ╬
        default: return std::nullopt;
    }
}

// Draws a box-drawing character in the VGA manner: the single line is column 3 and row
// height/2 - 1 (for 8 and 16 rows: rows 3 and 7), the double line has one blank pixel
// between its strokes (columns 2 and 4, rows mid-1 and mid+1). Arms reach the cell's edges,
// so that neighbouring cells join.
Rows drawBox(const Arms& arms, int height) {
    const int midY = height / 2 - 1;
    const int midX = 3;
    std::vector<std::array<bool, 8>> px(height, std::array<bool, 8>{});
    auto set = [&](int x, int y) {
        if (x >= 0 && x < 8 && y >= 0 && y < height) px[y][x] = true;
    };
    // Vertical strokes at their columns; horizontal strokes at their rows. Where the two
    // meet, each stroke stops at the nearest line of the other direction (outer for a
    // corner, inner for the continuing line), as the VGA glyphs do.
    const bool vertical = arms.up || arms.down;
    const bool horizontal = arms.left || arms.right;
    const int vDouble = std::max(arms.up, arms.down) == 2;
    const int hDouble = std::max(arms.left, arms.right) == 2;
    const std::vector<int> columns = vDouble ? std::vector<int>{midX - 1, midX + 1} : std::vector<int>{midX};
    const std::vector<int> rowsAt = hDouble ? std::vector<int>{midY - 1, midY + 1} : std::vector<int>{midY};
    const int top = rowsAt.front(), bottom = rowsAt.back();
    const int leftCol = columns.front(), rightCol = columns.back();

    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int x = columns[i];
        const bool outerLeft = columns.size() == 2 && i == 0;
        const bool outerRight = columns.size() == 2 && i == 1;
        // Upper part: from row 0 down to the crossing.
        if (arms.up) {
            int end = midY;
            if (horizontal) {
                // A stroke on the side of a horizontal arm stops at the top line; a stroke
                // on the far side (or with arms on both sides) runs to the bottom line
                // unless the line continues downwards.
                const bool armOnMySide = (outerLeft && arms.left) || (outerRight && arms.right);
                if (columns.size() == 2) end = armOnMySide ? top : (arms.down ? (armOnMySide ? top : midY) : bottom);
                else end = arms.down ? midY : bottom;
                if (columns.size() == 2 && arms.down && !armOnMySide) end = midY;
            }
            for (int y = 0; y <= end; ++y) set(x, y);
        }
        if (arms.down) {
            int start = midY;
            if (horizontal) {
                const bool armOnMySide = (outerLeft && arms.left) || (outerRight && arms.right);
                if (columns.size() == 2) start = armOnMySide ? bottom : (arms.up ? midY : top);
                else start = arms.up ? midY : top;
            }
            for (int y = start; y < height; ++y) set(x, y);
        }
        if (arms.up && arms.down && !horizontal)
            for (int y = 0; y < height; ++y) set(x, y);
    }
    for (std::size_t i = 0; i < rowsAt.size(); ++i) {
        const int y = rowsAt[i];
        const bool outerTop = rowsAt.size() == 2 && i == 0;
        const bool outerBottom = rowsAt.size() == 2 && i == 1;
        const bool armAbove = (outerTop && arms.up) || (outerBottom && arms.down);
        if (arms.left) {
            int end = midX;
            if (vertical) {
                if (rowsAt.size() == 2) end = armAbove ? leftCol : (arms.right ? midX : rightCol);
                else end = arms.right ? midX : rightCol;
            }
            for (int x = 0; x <= end; ++x) set(x, y);
        }
        if (arms.right) {
            int start = midX;
            if (vertical) {
                if (rowsAt.size() == 2) start = armAbove ? rightCol : (arms.left ? midX : leftCol);
                else start = arms.left ? midX : leftCol;
            }
            for (int x = start; x < 8; ++x) set(x, y);
        }
    }
    Rows rows(height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 8; ++x)
            if (px[y][x]) rows[y] |= static_cast<std::uint8_t>(0x80 >> x);
    return rows;
}

// A glyph of one height made from a glyph of another: rows are repeated or merged.
Rows rescale(const Rows& from, int height) {
    Rows rows(height, 0);
    const int source = static_cast<int>(from.size());
    for (int y = 0; y < height; ++y) {
        const int first = y * source / height;
        const int last = std::max(first, (y + 1) * source / height - 1);
        for (int s = first; s <= last; ++s) rows[y] |= from[s];
    }
    return rows;
}

// Code page 437 bytes that are meant to be blank.
bool isBlank(int byte) {
    return byte == 0x00 || byte == 0x20 || byte == 0xFF;
}

// Bytes the program's texts show; each must have a visible glyph.
bool isRequired(int byte) {
    if (byte >= 0x18 && byte <= 0x1B) return true;   // arrows
    if (byte >= 0x21 && byte <= 0x7E) return true;   // ASCII
    if (byte >= 0xB3 && byte <= 0xDF) return true;   // box drawing and blocks
    for (int b : {0xE0, 0xE1, 0xE3, 0xFD, 0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x83, 0x88, 0x87})
        if (byte == b) return true;
    return false;
}

std::string hex2(int v) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", v);
    return buffer;
}

int convertBitmap(int height, const std::string& input, const std::string& other, const std::string& output) {
    const PsfFont font = readPsf(input);
    if (font.height != height) fail(input + ": glyphs are " + std::to_string(font.height) + " rows, expected " + std::to_string(height));
    std::optional<PsfFont> second;
    if (!other.empty()) second = readPsf(other);

    std::ostringstream body;
    std::vector<std::string> generated, borrowed, missing;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = cp437::toCodePoint(static_cast<unsigned char>(byte));
        Rows rows(height, 0);
        std::string origin;
        if (isBlank(byte)) {
            origin = "blank";
        } else if (auto it = font.glyphOf.find(c); it != font.glyphOf.end() && !isEmpty(font.glyphs[it->second])) {
            rows = font.glyphs[it->second];
        } else if (auto block = drawBlock(c, height)) {
            rows = *block;
            origin = "drawn";
            generated.push_back(hex2(byte));
        } else if (auto arms = boxArms(c)) {
            rows = drawBox(*arms, height);
            origin = "drawn";
            generated.push_back(hex2(byte));
        } else if (second && second->glyphOf.count(c) && !isEmpty(second->glyphs[second->glyphOf.at(c)])) {
            rows = rescale(second->glyphs[second->glyphOf.at(c)], height);
            origin = "from the " + std::to_string(second->height) + "-row font";
            borrowed.push_back(hex2(byte));
        } else {
            origin = "missing";
            missing.push_back(hex2(byte));
        }
        if (isEmpty(rows) && isRequired(byte))
            fail(input + ": no glyph for code page 437 byte " + hex2(byte) + "h (U+" + hex2(c >> 8) + hex2(c & 0xFF) + ")");
        body << "    {{";
        for (int y = 0; y < height; ++y) body << (y ? ", " : "") << "0x" << hex2(rows[y]);
        body << "}},  // " << hex2(byte) << "h" << (origin.empty() ? "" : " " + origin) << "\n";
    }

    const std::string name = height == 8 ? "glyph8x8" : "glyph8x16";
    std::ofstream out(output);
    out << "// Generated by fontconv from " << input << "; do not edit.\n"
        << "#include \"platform/Fonts.h\"\n\nnamespace fonts {\nnamespace {\n\n"
        << "const std::array<std::uint8_t, " << height << "> glyphs[256] = {\n"
        << body.str() << "};\n\n}  // namespace\n\n"
        << "const std::array<std::uint8_t, " << height << ">& " << name << "(std::uint8_t character) {\n"
        << "    return glyphs[character];\n}\n\n}  // namespace fonts\n";
    out.close();
    if (!out) fail("cannot write " + output);

    auto list = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& x : v) s += " " + x;
        return s;
    };
    if (!generated.empty()) std::printf("fontconv: %s: drew%s\n", input.c_str(), list(generated).c_str());
    if (!borrowed.empty()) std::printf("fontconv: %s: took from the other font%s\n", input.c_str(), list(borrowed).c_str());
    if (!missing.empty()) std::printf("fontconv: %s: left blank%s\n", input.c_str(), list(missing).c_str());
    return 0;
}

// ---------------------------------------------------------------------------------------
// Hershey fonts

struct Hershey {
    int left = 0, right = 0;
    std::vector<std::pair<int, int>> pairs;  // x == penUp lifts the pen
};
constexpr int penUp = -128;

// Reads the glyphs of a .jhf file in order. A record is a 5-character glyph number, a
// 3-character vertex count and that many character pairs (the first the left and right
// bounds); long records continue on the following lines.
std::vector<Hershey> readJhf(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot open " + path);
    std::vector<Hershey> glyphs;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        if (line.size() < 8) fail(path + ":" + std::to_string(lineNumber) + ": short glyph record");
        int count = 0;
        try {
            count = std::stoi(line.substr(5, 3));
        } catch (const std::exception&) {
            fail(path + ":" + std::to_string(lineNumber) + ": bad vertex count");
        }
        if (count < 1) fail(path + ":" + std::to_string(lineNumber) + ": bad vertex count");
        std::string record = line;
        const std::size_t needed = 8 + 2 * static_cast<std::size_t>(count);
        while (record.size() < needed) {
            std::string more;
            if (!std::getline(in, more)) fail(path + ":" + std::to_string(lineNumber) + ": glyph record ends early");
            ++lineNumber;
            if (!more.empty() && more.back() == '\r') more.pop_back();
            record += more;
        }
        Hershey g;
        g.left = record[8] - 'R';
        g.right = record[9] - 'R';
        for (int v = 1; v < count; ++v) {
            const char a = record[8 + 2 * v], b = record[9 + 2 * v];
            if (a == ' ' && b == 'R') g.pairs.emplace_back(penUp, 0);
            else g.pairs.emplace_back(a - 'R', b - 'R');
        }
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

int convertTriplex(const std::string& roman, const std::string& greek, const std::string& output) {
    const std::vector<Hershey> latin = readJhf(roman);
    const std::vector<Hershey> greekGlyphs = readJhf(greek);
    if (latin.size() < 95) fail(roman + ": expected the 95 glyphs of ASCII 32..126, found " + std::to_string(latin.size()));
    if (greekGlyphs.size() < 'a' - 32 + 1) fail(greek + ": no glyph at the position of 'a'");

    std::vector<const Hershey*> table(256, nullptr);
    for (int c = 32; c <= 126; ++c) table[c] = &latin[c - 32];
    table[0xE0] = &greekGlyphs['a' - 32];
    if (table[0xE0]->pairs.empty()) fail(greek + ": the alpha glyph is empty");
    for (int c = 33; c <= 126; ++c)
        if (table[c]->pairs.empty()) fail(roman + ": the glyph of '" + std::string(1, static_cast<char>(c)) + "' is empty");

    std::ostringstream coords, entries;
    std::size_t offset = 0;
    const Hershey& blank = latin[0];
    for (int c = 0; c < 256; ++c) {
        const Hershey& g = table[c] ? *table[c] : blank;
        if (g.left < -127 || g.right > 127) fail("glyph bounds out of range");
        entries << "    {" << g.left << ", " << g.right << ", coordinates + " << (table[c] ? offset : 0) << ", "
                << (table[c] ? g.pairs.size() : blank.pairs.size()) << "},  // " << hex2(c) << "h\n";
        if (!table[c]) continue;
        if (!g.pairs.empty()) {
            coords << "    ";
            for (const auto& [x, y] : g.pairs) {
                if (x < -128 || x > 127 || y < -128 || y > 127) fail("glyph coordinate out of range");
                coords << (x == penUp ? "penUp" : std::to_string(x)) << ", " << y << ", ";
            }
            coords << " // " << hex2(c) << "h\n";
        }
        offset += 2 * g.pairs.size();
    }

    std::ofstream out(output);
    out << "// Generated by fontconv from " << roman << " and " << greek << "; do not edit.\n"
        << "#include \"platform/Fonts.h\"\n\nnamespace fonts {\nnamespace {\n\n"
        << "const std::int8_t coordinates[] = {\n" << coords.str() << "    0};\n\n"
        << "const StrokeGlyph glyphs[256] = {\n" << entries.str() << "};\n\n}  // namespace\n\n"
        << "const StrokeGlyph& triplexGlyph(std::uint8_t character) {\n"
        << "    return glyphs[character];\n}\n\n}  // namespace fonts\n";
    out.close();
    if (!out) fail("cannot write " + output);
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: fontconv bitmap HEIGHT FONT.psf.gz OUT.cpp [--other OTHER.psf.gz]\n"
                 "       fontconv triplex ROMAN.jhf GREEK.jhf OUT.cpp\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 4 && args[0] == "bitmap") {
            std::string other;
            if (args.size() == 6 && args[4] == "--other") other = args[5];
            else if (args.size() != 4) return usage();
            const int height = std::atoi(args[1].c_str());
            if (height != 8 && height != 16) return usage();
            return convertBitmap(height, args[2], other, args[3]);
        }
        if (args.size() == 4 && args[0] == "triplex") return convertTriplex(args[1], args[2], args[3]);
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontconv: %s\n", e.what());
        if (args.size() >= 4) std::remove(args[args.size() == 6 ? 3 : 3].c_str());
        return 1;
    }
}
