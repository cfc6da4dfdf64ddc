/*
 * Turns the adapter's memory into the picture the user sees and into files for checks.
 * renderScreen draws either the graphics plane through the palette or the text cells with the 8x16
 * font. sameScreen compares only what that picture depends on. writeScreenPng renders first, then
 * writes a PNG, with libpng when it is built in and otherwise as a hand-built PNG of stored
 * blocks; textScreenUtf8 turns the text plane into UTF-8 lines.
 */
#include "platform/VideoMemory.h"

#include "platform/Files.h"

#if __has_include(<png.h>) && !defined(ORVANE_WITHOUT_LIBPNG)
#include <png.h>
// Set only when libpng's header is found and ORVANE_WITHOUT_LIBPNG is not defined; it decides
// which writeScreenPngDirect is built.
#define ORVANE_LIBPNG 1
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Fonts.h"
#include "runtime/Cp437.h"

const std::array<std::uint32_t, 16> egaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void renderScreen(const VideoMemory& video, std::vector<std::uint32_t>& rgb) {
    constexpr int W = VideoMemory::width, H = VideoMemory::height;
    rgb.assign(W * H, 0);
    // Index 0 shows the chosen background colour, so with backgroundColour 1 every pixel of index
    // 0 comes out 0x0000AA. Only the low four bits of a pixel count.
    if (video.graphicsMode) {
        std::array<std::uint32_t, 16> palette = egaPalette;
        palette[0] = egaPalette[video.backgroundColour & 15];
        for (int i = 0; i < W * H; ++i) rgb[i] = palette[video.pixels[i] & 15];
        return;
    }
    // Text mode: 80x25 cells of 8x16 pixels in the middle 400 rows.
    constexpr int top = (H - VideoMemory::textRows * 16) / 2;
    // Text rows take pixel rows 40 to 439; the rows above and below stay black from the assign.
    for (int row = 0; row < VideoMemory::textRows; ++row)
        for (int col = 0; col < VideoMemory::textColumns; ++col) {
            const std::uint16_t cell = video.cells[row * VideoMemory::textColumns + col];
            const std::uint8_t ch = cell & 0xFF, attr = cell >> 8;
            // The background takes only bits 4 to 6 of the attribute, so 0x9E and 0x1E both draw
            // palette entry 14 on entry 1; bit 7 is ignored.
            const std::uint32_t fg = egaPalette[attr & 15], bg = egaPalette[(attr >> 4) & 7];
            const auto& glyph = fonts::glyph8x16(ch);
            // Cursor row and column count from 1 and the loop counts from 0. The cursor cell gets
            // its two bottom pixel rows in the foreground colour.
            const bool cursorHere = video.cursorVisible && video.cursorRow == row + 1 && video.cursorColumn == col + 1;
            for (int y = 0; y < 16; ++y) {
                std::uint8_t bits = glyph[y];
                if (cursorHere && y >= 14) bits = 0xFF;
                std::uint32_t* out = &rgb[(top + row * 16 + y) * W + col * 8];
                for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
}

// The cursor fields are compared in graphics mode too, although renderScreen does not draw them
// there.
bool sameScreen(const VideoMemory& a, const VideoMemory& b) {
    if (a.graphicsMode != b.graphicsMode || a.backgroundColour != b.backgroundColour ||
        a.cursorVisible != b.cursorVisible || a.cursorRow != b.cursorRow || a.cursorColumn != b.cursorColumn)
        return false;
    if (a.graphicsMode) return std::memcmp(a.pixels.data(), b.pixels.data(), sizeof a.pixels) == 0;
    return std::memcmp(a.cells.data(), b.cells.data(), sizeof a.cells) == 0;
}

#ifdef ORVANE_LIBPNG
static bool writeScreenPngDirect(const VideoMemory& video, const char* path) {
    std::vector<std::uint32_t> rgb;
    renderScreen(video, rgb);
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports its errors by a longjmp back to this setjmp. Both structures and the file are
    // released there.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, VideoMemory::width, VideoMemory::height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(VideoMemory::width * 3);
    for (int y = 0; y < VideoMemory::height; ++y) {
        for (int x = 0; x < VideoMemory::width; ++x) {
            const std::uint32_t c = rgb[y * VideoMemory::width + x];
            row[3 * x] = static_cast<png_byte>(c >> 16);
            row[3 * x + 1] = static_cast<png_byte>(c >> 8);
            row[3 * x + 2] = static_cast<png_byte>(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The close result counts, so a write that fails only when it is flushed still returns false.
    return std::fclose(f) == 0;
}
#else
namespace {

// Where libpng is not at hand (the browser edition) the picture is written as a PNG
// whose image data is stored without compression: larger, but the same pixels.
std::uint32_t crc32(const std::string& bytes, std::size_t from) {
    // The table is built once, on the first call. The CRC covers the bytes from the index given to
    // the end, and putChunk sets that index to the chunk's type.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) c = table[(c ^ static_cast<std::uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// A PNG chunk: the big-endian length of the data, the four-letter type, the data, then the CRC of
// type and data.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out += type;
    out += data;
    putBigEndian(out, crc32(out, start));
}

}  // namespace

static bool writeScreenPngDirect(const VideoMemory& video, const char* path) {
    constexpr int W = VideoMemory::width, H = VideoMemory::height;
    std::vector<std::uint32_t> rgb;
    renderScreen(video, rgb);
    // Each of the 480 rows is a filter byte 0 and 1920 colour bytes, 922,080 bytes in all.
    std::string raw;  // filter byte 0 and RGB for each row
    raw.reserve(static_cast<std::size_t>(H) * (1 + 3 * W));
    for (int y = 0; y < H; ++y) {
        raw += '\0';
        for (int x = 0; x < W; ++x) {
            const std::uint32_t c = rgb[y * W + x];
            raw += static_cast<char>(c >> 16);
            raw += static_cast<char>(c >> 8);
            raw += static_cast<char>(c);
        }
    }
    // A zlib stream whose blocks are stored, not compressed. The Adler-32 checksum of the raw
    // bytes is computed first and goes at the end, big-endian.
    std::string zlib = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // Stored blocks hold at most 65,535 bytes, so 922,080 bytes take 15 blocks, the last with
    // 4,590 bytes. Each block starts with the final-block flag, then the length and its
    // complement, low byte first.
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        zlib += static_cast<char>(at + n == raw.size() ? 1 : 0);
        zlib += static_cast<char>(n & 0xFF);
        zlib += static_cast<char>(n >> 8);
        zlib += static_cast<char>(~n & 0xFF);
        zlib += static_cast<char>((~n >> 8) & 0xFF);
        zlib.append(raw, at, n);
        at += n;
    }
    putBigEndian(zlib, (b << 16) | a);
    std::string header;
    putBigEndian(header, W);
    putBigEndian(header, H);
    header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", "");
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    // Both a short write and a failing close make the result false.
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && written;
}
#endif

// The PNG is written into the temporary path that files::writeReplacing hands over, and the
// callback's result tells it whether the writing worked.
bool writeScreenPng(const VideoMemory& video, const char* path) {
    return files::writeReplacing(path, [&](const std::string& temporary) {
        return writeScreenPngDirect(video, temporary.c_str());
    });
}

// Only the character byte of each cell counts; attributes and the cursor are dropped. Each row
// goes through cp437::toUtf8 on its own and ends with a newline.
std::vector<std::uint8_t> textScreenUtf8(const VideoMemory& video) {
    std::string out;
    for (int row = 0; row < VideoMemory::textRows; ++row) {
        std::string line;
        for (int col = 0; col < VideoMemory::textColumns; ++col)
            line += static_cast<char>(video.cells[row * VideoMemory::textColumns + col] & 0xFF);
        std::string utf8 = cp437::toUtf8(line);
        // A NUL cell shows as a blank.
        for (char& c : utf8)
            if (c == '\0') c = ' ';
        out += utf8;
        out += '\n';
    }
    return {out.begin(), out.end()};
}
