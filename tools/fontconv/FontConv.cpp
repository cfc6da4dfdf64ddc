// fontconv: turns Debian's console fonts (PSF with a Unicode table, gzip-compressed) and
// Hershey stroke fonts (.jhf) into C++ sources that define the program's built-in fonts.
//
//   fontconv bitmaps FONT8.psf.gz FONT16.psf.gz OUT8.cpp OUT16.cpp
//       The 256 code page 437 glyphs of an 8-line and a 16-line font with 8-pixel-wide
//       cells, found through each font's Unicode table. Where a font has no glyph of the
//       character's own (only a stand-in, such as a single line for a double one), block
//       elements and box-drawing lines are drawn here, a few glyphs of the 8-line font come
//       from pictures in this file, and the 16-line font takes the 8-line glyph doubled.
//   fontconv triplex ROMAN.jhf GREEK.jhf OUT.cpp
//       The stroked glyphs of ASCII 32..126 from ROMAN, and alpha (E0h) from GREEK, where
//       alpha sits at the position of 'a'.
//
// Exits non-zero with a message on standard error when an input is unreadable or a glyph
// the program's texts use cannot be made.
#include <zlib.h>

#include <algorithm>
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

constexpr char32_t noCodePoint = 0xFFFFFFFF;

struct PsfFont {
    int height = 0;
    std::vector<std::vector<std::uint8_t>> glyphs;  // one byte per row, 8 pixels wide
    std::vector<char32_t> primary;                  // the first code point listed for each glyph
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
    font.primary.assign(count, noCodePoint);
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
            if (inSequence) continue;
            if (font.primary[g] == noCodePoint) font.primary[g] = c;
            font.glyphOf.emplace(c, g);  // the first glyph naming c wins
        }
    }
    return font;
}

// ---------------------------------------------------------------------------------------
// Choosing the glyph of each code page 437 byte

using Rows = std::vector<std::uint8_t>;

bool isEmpty(const Rows& rows) {
    for (std::uint8_t r : rows)
        if (r) return false;
    return true;
}

// The glyph the font draws for c, and whether c is the glyph's own character. The Uni2
// fonts also list stand-ins: the double box-drawing lines point at the single ones, the
// triangles 1Eh/1Fh at the arrows 18h/19h.
struct Found {
    Rows rows;
    bool own = false;
};

std::optional<Found> lookUp(const PsfFont& font, char32_t c) {
    const auto it = font.glyphOf.find(c);
    if (it == font.glyphOf.end() || isEmpty(font.glyphs[it->second])) return std::nullopt;
    return Found{font.glyphs[it->second], font.primary[it->second] == c};
}

// Block elements and shades of code page 437 (B0h-B2h, DBh-DFh).
std::optional<Rows> drawBlock(char32_t c, int height) {
    Rows rows(height, 0);
    const int half = height / 2;
    for (int y = 0; y < height; ++y) {
        switch (c) {
            case 0x2588: rows[y] = 0xFF; break;                  // █
            case 0x2580: rows[y] = y < half ? 0xFF : 0; break;   // ▀
            case 0x2584: rows[y] = y >= half ? 0xFF : 0; break;  // ▄
            case 0x258C: rows[y] = 0xF0; break;                  // ▌
            case 0x2590: rows[y] = 0x0F; break;                  // ▐
            case 0x2591: rows[y] = y % 2 ? 0x22 : 0x88; break;   // ░
            case 0x2592: rows[y] = y % 2 ? 0x55 : 0xAA; break;   // ▒
            case 0x2593: rows[y] = y % 2 ? 0xDD : 0x77; break;   // ▓
            default: return std::nullopt;
        }
    }
    return rows;
}

// The arms of a box-drawing character, 0 none, 1 single, 2 double. In code page 437 the
// two vertical arms always have the same weight, and so do the two horizontal ones.
struct Arms {
    int up, down, left, right;
};

std::optional<Arms> boxArms(char32_t c) {
    static const std::map<char32_t, Arms> arms = {
        {0x2500, {0, 0, 1, 1}}, {0x2502, {1, 1, 0, 0}}, {0x250C, {0, 1, 0, 1}}, {0x2510, {0, 1, 1, 0}},
        {0x2514, {1, 0, 0, 1}}, {0x2518, {1, 0, 1, 0}}, {0x251C, {1, 1, 0, 1}}, {0x2524, {1, 1, 1, 0}},
        {0x252C, {0, 1, 1, 1}}, {0x2534, {1, 0, 1, 1}}, {0x253C, {1, 1, 1, 1}}, {0x2550, {0, 0, 2, 2}},
        {0x2551, {2, 2, 0, 0}}, {0x2552, {0, 1, 0, 2}}, {0x2553, {0, 2, 0, 1}}, {0x2554, {0, 2, 0, 2}},
        {0x2555, {0, 1, 2, 0}}, {0x2556, {0, 2, 1, 0}}, {0x2557, {0, 2, 2, 0}}, {0x2558, {1, 0, 0, 2}},
        {0x2559, {2, 0, 0, 1}}, {0x255A, {2, 0, 0, 2}}, {0x255B, {1, 0, 2, 0}}, {0x255C, {2, 0, 1, 0}},
        {0x255D, {2, 0, 2, 0}}, {0x255E, {1, 1, 0, 2}}, {0x255F, {2, 2, 0, 1}}, {0x2560, {2, 2, 0, 2}},
        {0x2561, {1, 1, 2, 0}}, {0x2562, {2, 2, 1, 0}}, {0x2563, {2, 2, 2, 0}}, {0x2564, {0, 1, 2, 2}},
        {0x2565, {0, 2, 1, 1}}, {0x2566, {0, 2, 2, 2}}, {0x2567, {1, 0, 2, 2}}, {0x2568, {2, 0, 1, 1}},
        {0x2569, {2, 0, 2, 2}}, {0x256A, {1, 1, 2, 2}}, {0x256B, {2, 2, 1, 1}}, {0x256C, {2, 2, 2, 2}}};
    const auto it = arms.find(c);
    if (it == arms.end()) return std::nullopt;
    return it->second;
}

// Where a font draws its lines: the columns of │ and the row of ─. A double line is two
// such strokes with one blank pixel between them.
struct LinePlaces {
    int columnFrom, columnTo;  // the single vertical line
    int row;                   // the single horizontal line
};

LinePlaces findLinePlaces(const PsfFont& font, const std::string& path) {
    const auto vertical = lookUp(font, 0x2502), horizontal = lookUp(font, 0x2500);
    if (!vertical || !vertical->own || !horizontal || !horizontal->own) fail(path + ": the font has no box-drawing lines");
    LinePlaces p{-1, -1, -1};
    const std::uint8_t columns = (*vertical).rows[font.height / 2];
    for (int x = 0; x < 8; ++x)
        if (columns & (0x80 >> x)) {
            if (p.columnFrom < 0) p.columnFrom = x;
            p.columnTo = x;
        }
    for (int y = 0; y < font.height; ++y)
        if (horizontal->rows[y] == 0xFF) p.row = y;
    if (p.columnFrom < 1 || p.columnTo > 5 || p.row < 1 || p.row > font.height - 2)
        fail(path + ": unexpected box-drawing lines");
    return p;
}

// Draws a box-drawing character. Every arm reaches its edge of the cell, so that
// neighbouring cells join. Where a double line turns, its inner stroke stops at the inner
// stroke of the other direction and its outer stroke runs on to the outer one; where a
// double line goes straight on, the line branching off stops at it. A single line crosses
// a double line whole.
Rows drawBox(const Arms& a, int height, const LinePlaces& p) {
    struct Stroke {
        int from, to;  // columns of a vertical stroke, or the row of a horizontal one twice
        int side;      // 0 both, -1 left/top, +1 right/bottom
    };
    const int vWeight = std::max(a.up, a.down), hWeight = std::max(a.left, a.right);
    const int width = p.columnTo - p.columnFrom;
    std::vector<Stroke> verticals, horizontals;
    if (vWeight == 1) verticals = {{p.columnFrom, p.columnTo, 0}};
    if (vWeight == 2) verticals = {{p.columnFrom - 1, p.columnFrom - 1 + width, -1}, {p.columnTo + 1, p.columnTo + 1 + width, 1}};
    if (hWeight == 1) horizontals = {{p.row, p.row, 0}};
    if (hWeight == 2) horizontals = {{p.row - 1, p.row - 1, -1}, {p.row + 1, p.row + 1, 1}};

    // The extent of the crossing: outermost rows and columns of each direction.
    const int topRow = hWeight ? horizontals.front().from : p.row;
    const int bottomRow = hWeight ? horizontals.back().from : p.row;
    const int leftFrom = vWeight ? verticals.front().from : p.columnFrom;
    const int leftTo = vWeight ? verticals.front().to : p.columnTo;
    const int rightFrom = vWeight ? verticals.back().from : p.columnFrom;
    const int rightTo = vWeight ? verticals.back().to : p.columnTo;

    Rows rows(height, 0);
    auto fill = [&](int x0, int x1, int y0, int y1) {
        for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(7, x1); ++x) rows[y] |= static_cast<std::uint8_t>(0x80 >> x);
    };

    // How far a stroke of an arm runs: "through" to the far edge when the opposite arm
    // exists, else to the near or the far stroke of the crossing line.
    for (const Stroke& s : verticals) {
        const bool crossed = a.left || a.right;
        const bool onMySide = (s.side < 0 && a.left) || (s.side > 0 && a.right);
        const bool tee = a.left && a.right;
        const bool nearStop = vWeight == 2 ? onMySide : tee;
        if (a.up) fill(s.from, s.to, 0, a.down ? height - 1 : !crossed ? p.row : nearStop ? topRow : bottomRow);
        if (a.down) fill(s.from, s.to, a.up ? 0 : !crossed ? p.row : nearStop ? bottomRow : topRow, height - 1);
    }
    for (const Stroke& s : horizontals) {
        const bool crossed = a.up || a.down;
        const bool onMySide = (s.side < 0 && a.up) || (s.side > 0 && a.down);
        const bool tee = a.up && a.down;
        const bool nearStop = hWeight == 2 ? onMySide : tee;
        if (a.left) fill(0, a.right ? 7 : !crossed ? p.columnTo : nearStop ? leftTo : rightTo, s.from, s.from);
        if (a.right) fill(a.left ? 0 : !crossed ? p.columnFrom : nearStop ? rightFrom : leftFrom, 7, s.from, s.from);
    }
    return rows;
}

// Glyphs of the 8-line font drawn here. Uni2-VGA8 lacks some of them, and its glyphs for
// the Greek letters and signs at E0h-EFh belong to other characters (α shows ß, Γ and Ω
// box corners, π three bars, φ the division sign); ß (E1h) and µ (E6h) are right.
const std::map<int, std::array<const char*, 8>>& drawn8() {
    static const std::map<int, std::array<const char*, 8>> glyphs = {
        {0x10, {"#.......", "###.....", "#####...", "#######.", "#####...", "###.....", "#.......", "........"}},  // ►
        {0x11, {"......#.", "....###.", "..#####.", "#######.", "..#####.", "....###.", "......#.", "........"}},  // ◄
        {0x1E, {"........", "...#....", "..###...", ".#####..", "#######.", "........", "........", "........"}},  // ▲
        {0x1F, {"........", "#######.", ".#####..", "..###...", "...#....", "........", "........", "........"}},  // ▼
        {0x9E, {"#####...", "##..##..", "##..##..", "#####.#.", "##...###", "##....#.", "##....##", "........"}},  // ₧
        {0xA9, {"........", "........", "........", "#######.", "##......", "##......", "........", "........"}},  // ⌐
        {0xE0, {"........", "........", ".###.##.", "##.###..", "##..##..", "##.###..", ".###.##.", "........"}},  // α
        {0xE2, {"#######.", ".##...#.", ".##.....", ".##.....", ".##.....", ".##.....", "####....", "........"}},  // Γ
        {0xE3, {"........", "........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..", "........"}},  // π
        {0xE4, {"#######.", "##...##.", ".##.....", "..##....", ".##.....", "##...##.", "#######.", "........"}},  // Σ
        {0xE5, {"........", "........", ".######.", "##.##...", "##.##...", "##.##...", ".###....", "........"}},  // σ
        {0xE7, {"........", "........", ".######.", "##.##...", "...##...", "...##...", "...###..", "........"}},  // τ
        {0xE8, {"######..", "..##....", ".####...", "##..##..", "##..##..", ".####...", "..##....", "######.."}},  // Φ
        {0xE9, {"..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..", "..###...", "........"}},  // Θ
        {0xEA, {"..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..", "###.###.", "........"}},  // Ω
        {0xEB, {"..####..", ".##.....", "..##....", ".#####..", "##..##..", "##..##..", ".####...", "........"}},  // δ
        {0xEC, {"........", "........", ".##.##..", "#..#..#.", "#..#..#.", ".##.##..", "........", "........"}},  // ∞
        {0xED, {"......##", ".....##.", ".######.", "##.##.##", "##.##.##", ".######.", ".##.....", "##......"}},  // φ
        {0xEE, {"..###...", ".##.....", "##......", "#####...", "##......", ".##.....", "..###...", "........"}},  // ε
        {0xEF, {"........", ".####...", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "........"}},  // ∩
        {0xF0, {"........", "#######.", "........", "#######.", "........", "#######.", "........", "........"}},  // ≡
    };
    return glyphs;
}

Rows fromPicture(const std::array<const char*, 8>& picture) {
    Rows rows(8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (picture[y][x] == '#') rows[y] |= static_cast<std::uint8_t>(0x80 >> x);
    return rows;
}

// An 8-line glyph at 16 lines: every row twice.
Rows doubled(const Rows& from) {
    Rows rows;
    for (std::uint8_t r : from) rows.insert(rows.end(), {r, r});
    return rows;
}

// Code page 437 bytes that are meant to be blank.
bool isBlank(int byte) {
    return byte == 0x00 || byte == 0x20 || byte == 0xFF;
}

// Bytes the program's texts show; each must have a glyph of its own.
bool isRequired(int byte) {
    if (byte >= 0x18 && byte <= 0x1B) return true;  // arrows
    if (byte >= 0x21 && byte <= 0x7E) return true;  // ASCII
    if (byte >= 0xB0 && byte <= 0xDF) return true;  // shades, box drawing and blocks
    for (int b : {0xE0, 0xE1, 0xE3, 0xFD, 0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x83, 0x88, 0x87})
        if (byte == b) return true;
    return false;
}

std::string hex2(int v) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", v);
    return buffer;
}

struct Glyph {
    Rows rows;
    std::string origin;  // empty when the font's own glyph
};

// The 256 glyphs of one font. other8 is the finished 8-line font when this is the 16-line
// one: characters the 16-line font lacks are taken from it, doubled.
std::vector<Glyph> chooseGlyphs(const PsfFont& font, const std::string& path, const std::vector<Glyph>* other8) {
    const LinePlaces places = findLinePlaces(font, path);
    std::vector<Glyph> glyphs(256);
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = cp437::toCodePoint(static_cast<unsigned char>(byte));
        const std::optional<Found> found = lookUp(font, c);
        Glyph& g = glyphs[byte];
        if (isBlank(byte)) {
            g = {Rows(font.height, 0), "blank"};
        } else if (font.height == 8 && drawn8().count(byte)) {
            g = {fromPicture(drawn8().at(byte)), "drawn"};
        } else if (found && found->own) {
            g = {found->rows, ""};
        } else if (auto block = drawBlock(c, font.height)) {
            g = {*block, "drawn"};
        } else if (auto arms = boxArms(c)) {
            g = {drawBox(*arms, font.height, places), "drawn"};
        } else if (other8 && !isEmpty((*other8)[byte].rows)) {
            g = {doubled((*other8)[byte].rows), "from the 8-line font"};
        } else if (found) {
            g = {found->rows, "stand-in"};
        } else {
            g = {Rows(font.height, 0), "missing"};
        }
    }

    // The drawing of box lines must agree with the font's own single lines.
    for (char32_t c : {0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C}) {
        const auto found = lookUp(font, c);
        if (found && found->own && found->rows != drawBox(*boxArms(c), font.height, places))
            std::printf("fontconv: %s: note: U+%04X is drawn differently from the font's own\n", path.c_str(),
                        static_cast<unsigned>(c));
    }

    // Every character the program shows has a visible glyph of its own.
    for (int byte = 0; byte < 256; ++byte) {
        if (!isRequired(byte)) continue;
        if (isEmpty(glyphs[byte].rows)) fail(path + ": no glyph for code page 437 byte " + hex2(byte) + "h");
        for (int other = 0; other < byte; ++other)
            if (isRequired(other) && glyphs[other].rows == glyphs[byte].rows)
                fail(path + ": code page 437 bytes " + hex2(other) + "h and " + hex2(byte) + "h have the same glyph");
    }
    return glyphs;
}

void writeBitmapSource(const std::vector<Glyph>& glyphs, int height, const std::string& path, const std::string& output) {
    std::ofstream out(output);
    const std::string name = height == 8 ? "glyph8x8" : "glyph8x16";
    out << "// Generated by fontconv from " << path << "; do not edit.\n"
        << "#include \"platform/Fonts.h\"\n\nnamespace fonts {\nnamespace {\n\n"
        << "const std::array<std::uint8_t, " << height << "> glyphs[256] = {\n";
    std::map<std::string, std::string> byOrigin;  // origin -> the bytes, for the build log
    for (int byte = 0; byte < 256; ++byte) {
        const Glyph& g = glyphs[byte];
        out << "    {{";
        for (int y = 0; y < height; ++y) out << (y ? ", " : "") << "0x" << hex2(g.rows[y]);
        out << "}},  // " << hex2(byte) << "h";
        if (!g.origin.empty()) {
            out << " " << g.origin;
            if (g.origin != "blank") byOrigin[g.origin].append(" ").append(hex2(byte));
        }
        out << "\n";
    }
    out << "};\n\n}  // namespace\n\n"
        << "const std::array<std::uint8_t, " << height << ">& " << name << "(std::uint8_t character) {\n"
        << "    return glyphs[character];\n}\n\n}  // namespace fonts\n";
    out.close();
    if (!out) fail("cannot write " + output);
    for (const auto& [origin, bytes] : byOrigin) std::printf("fontconv: %s: %s:%s\n", path.c_str(), origin.c_str(), bytes.c_str());
}

void convertBitmaps(const std::string& path8, const std::string& path16, const std::string& out8, const std::string& out16) {
    const PsfFont font8 = readPsf(path8), font16 = readPsf(path16);
    if (font8.height != 8) fail(path8 + ": expected glyphs of 8 rows");
    if (font16.height != 16) fail(path16 + ": expected glyphs of 16 rows");
    const std::vector<Glyph> glyphs8 = chooseGlyphs(font8, path8, nullptr);
    const std::vector<Glyph> glyphs16 = chooseGlyphs(font16, path16, &glyphs8);
    writeBitmapSource(glyphs8, 8, path8, out8);
    writeBitmapSource(glyphs16, 16, path16, out16);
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
        // Some records carry no width (the triplex 'J' has both bounds at -8): such a glyph
        // gets the ink's extent with the margin of its neighbours, 3 units on each side.
        if (g.right <= g.left && !g.pairs.empty()) {
            int low = 127, high = -128;
            for (const auto& [x, y] : g.pairs)
                if (x != penUp) low = std::min(low, x), high = std::max(high, x);
            g.left = low - 3;
            g.right = high + 3;
            std::printf("fontconv: %s:%d: glyph without width, given %d..%d\n", path.c_str(), lineNumber, g.left, g.right);
        }
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

void convertTriplex(const std::string& roman, const std::string& greek, const std::string& output) {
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
}

int usage() {
    std::fprintf(stderr,
                 "usage: fontconv bitmaps FONT8.psf.gz FONT16.psf.gz OUT8.cpp OUT16.cpp\n"
                 "       fontconv triplex ROMAN.jhf GREEK.jhf OUT.cpp\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 5 && args[0] == "bitmaps") {
            convertBitmaps(args[1], args[2], args[3], args[4]);
            return 0;
        }
        if (args.size() == 4 && args[0] == "triplex") {
            convertTriplex(args[1], args[2], args[3]);
            return 0;
        }
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontconv: %s\n", e.what());
        // Leave no half-written source behind for the build to pick up.
        if (args.size() == 5) std::remove(args[3].c_str()), std::remove(args[4].c_str());
        if (args.size() == 4) std::remove(args[3].c_str());
        return 1;
    }
}
