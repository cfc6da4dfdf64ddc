// Writes the program's icon as a hicolor icon theme tree:
//   DIR/NxN/apps/orvane.png for each size given, and DIR/scalable/apps/orvane.svg,
// the SVG being the 64-pixel drawing as squares, so that it scales without blurring;
// with --ico FILE first, also a Windows icon file holding the 16, 32, 48 and 64-pixel
// drawings as 32-bit bitmaps (what every Windows and the installer builder read).
// With --web, the icons of the browser edition instead: DIR/orvane-N.png for N = 32
// (the favicon), 192 and 512, and DIR/orvane-maskable-512.png, the drawing within the
// middle 70% of an opaque black square, so that a launcher may cut any shape from it.
// Usage: orvane_icon [--ico FILE] DIR SIZE...
//        orvane_icon --web DIR
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Icon.h"
#include "platform/VideoMemory.h"

namespace {

bool writePng(const std::filesystem::path& path, int size, const std::vector<std::uint8_t>& pixels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t index = pixels[static_cast<std::size_t>(y) * size + x];
            const std::uint32_t c = index == icon::transparent ? 0 : egaPalette[index];
            row[4 * x] = static_cast<png_byte>(c >> 16);
            row[4 * x + 1] = static_cast<png_byte>(c >> 8);
            row[4 * x + 2] = static_cast<png_byte>(c);
            row[4 * x + 3] = index == icon::transparent ? 0 : 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// One rectangle per run of equal pixels along a row.
bool writeSvg(const std::filesystem::path& path) {
    constexpr int size = 64;
    const std::vector<std::uint8_t> pixels = icon::drawIcon(size);
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size
        << "\" viewBox=\"0 0 " << size << ' ' << size << "\" shape-rendering=\"crispEdges\">\n"
        << "<title>ORVANE</title>\n";
    for (int y = 0; y < size; ++y) {
        int x = 0;
        while (x < size) {
            const std::uint8_t index = pixels[static_cast<std::size_t>(y) * size + x];
            int end = x + 1;
            while (end < size && pixels[static_cast<std::size_t>(y) * size + end] == index) ++end;
            if (index != icon::transparent) {
                char colour[8];
                std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(egaPalette[index]));
                out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x << "\" height=\"1\" fill=\""
                    << colour << "\"/>\n";
            }
            x = end;
        }
    }
    out << "</svg>\n";
    out.close();
    return static_cast<bool>(out);
}

// The icon at size within an opaque black square of side canvas.
std::vector<std::uint8_t> maskableIcon(int canvas, int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(canvas) * canvas, 0);
    const std::vector<std::uint8_t> drawing = icon::drawIcon(size);
    const int at = (canvas - size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::uint8_t index = drawing[static_cast<std::size_t>(y) * size + x];
            if (index != icon::transparent) pixels[static_cast<std::size_t>(y + at) * canvas + x + at] = index;
        }
    return pixels;
}

int writeWebIcons(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const int size : {32, 192, 512}) {
        const std::filesystem::path path = folder / ("orvane-" + std::to_string(size) + ".png");
        if (!writePng(path, size, icon::drawIcon(size))) {
            std::fprintf(stderr, "orvane_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    constexpr int maskable = 512;
    const std::filesystem::path path = folder / "orvane-maskable-512.png";
    if (!writePng(path, maskable, maskableIcon(maskable, maskable * 7 / 10))) {
        std::fprintf(stderr, "orvane_icon: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An .ico file: a directory of images, each a BITMAPINFOHEADER (twice the height, for
// the colour rows and the transparency mask), BGRA rows bottom-up, then the 1-bit mask.
bool writeIco(const std::filesystem::path& path) {
    constexpr int sizes[] = {16, 32, 48, 64};
    std::vector<std::string> images;
    for (int size : sizes) {
        const std::vector<std::uint8_t> pixels = icon::drawIcon(size);
        std::string image;
        putLittleEndian(image, 40, 4);
        putLittleEndian(image, static_cast<std::uint32_t>(size), 4);
        putLittleEndian(image, static_cast<std::uint32_t>(2 * size), 4);
        putLittleEndian(image, 1, 2);   // planes
        putLittleEndian(image, 32, 2);  // bits per pixel
        for (int i = 0; i < 6; ++i) putLittleEndian(image, 0, 4);
        for (int y = size - 1; y >= 0; --y)
            for (int x = 0; x < size; ++x) {
                const std::uint8_t index = pixels[static_cast<std::size_t>(y) * size + x];
                const std::uint32_t c = index == icon::transparent ? 0 : 0xFF000000u | egaPalette[index];
                putLittleEndian(image, c, 4);  // B, G, R, A
            }
        const int maskRowBytes = (size + 31) / 32 * 4;
        for (int y = size - 1; y >= 0; --y) {
            std::string row(static_cast<std::size_t>(maskRowBytes), '\0');
            for (int x = 0; x < size; ++x)
                if (pixels[static_cast<std::size_t>(y) * size + x] == icon::transparent)
                    row[static_cast<std::size_t>(x / 8)] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            image += row;
        }
        images.push_back(std::move(image));
    }
    std::string out;
    putLittleEndian(out, 0, 2);
    putLittleEndian(out, 1, 2);  // an icon
    putLittleEndian(out, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out += static_cast<char>(sizes[i]);
        out += static_cast<char>(sizes[i]);
        out += '\0';  // no palette
        out += '\0';
        putLittleEndian(out, 1, 2);
        putLittleEndian(out, 32, 2);
        putLittleEndian(out, static_cast<std::uint32_t>(images[i].size()), 4);
        putLittleEndian(out, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images) out += image;
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--web") return writeWebIcons(argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "--ico") {
        if (!writeIco(argv[2])) {
            std::fprintf(stderr, "orvane_icon: cannot write %s\n", argv[2]);
            return 1;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--ico FILE] DIR SIZE...\n", argv[0]);
        return 64;
    }
    const std::filesystem::path root = argv[1];
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "orvane_icon: size %s is not between 16 and 1024\n", argv[i]);
            return 64;
        }
        const std::filesystem::path folder = root / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        if (!writePng(folder / "orvane.png", size, icon::drawIcon(size))) {
            std::fprintf(stderr, "orvane_icon: cannot write %s\n", (folder / "orvane.png").c_str());
            return 1;
        }
    }
    const std::filesystem::path scalable = root / "scalable" / "apps";
    std::filesystem::create_directories(scalable);
    if (!writeSvg(scalable / "orvane.svg")) {
        std::fprintf(stderr, "orvane_icon: cannot write %s\n", (scalable / "orvane.svg").c_str());
        return 1;
    }
    return 0;
}
